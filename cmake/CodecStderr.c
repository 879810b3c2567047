/* The PNG and JPEG codecs go into the plug-in as Debian's static archives, which are built position-
   dependent: inside a shared object their one reference to the C library's own data, stderr (in their
   default error printers), cannot be bound. It binds to this hidden variable instead, which points at
   the C library's stream from the moment the binary is loaded. */
#include <dlfcn.h>

__attribute__ ((visibility ("hidden"))) void* stderr = 0;

__attribute__ ((constructor)) static void bindStderr (void)
{
    void* const* libraryStream = (void* const*) dlsym (RTLD_DEFAULT, "stderr");
    if (libraryStream != 0)
        stderr = *libraryStream;
}
