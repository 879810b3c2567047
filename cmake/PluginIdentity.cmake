# The plug-in's identity, in one place for every format.
set(ZARVEL_PRODUCT_NAME "Zarvel True Peak Limiter")
set(ZARVEL_COMPANY_NAME "Norvane")
set(ZARVEL_MANUFACTURER_CODE Nrvq)
set(ZARVEL_PLUGIN_CODE Zrvl)
set(ZARVEL_VERSION 1.2.2)
set(ZARVEL_BUNDLE_ID com.norvane.zarvel)
set(ZARVEL_LV2URI "https://norvane.com/plugins/zarvel-true-peak-limiter")
set(ZARVEL_COMPANY_WEBSITE "https://norvane.com")
set(ZARVEL_COMPANY_EMAIL "support@norvane.com")
# The maker's pages that the window's menu opens: "Manual" and "Help".
set(ZARVEL_MANUAL_URL "https://norvane.com/zarvel/manual")
set(ZARVEL_CONTACT_URL "https://norvane.com/contact")
