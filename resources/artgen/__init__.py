"""Draws the plug-in's pictures: the device front and the control image strips."""
