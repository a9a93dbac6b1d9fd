// The device backend a build brings: the desktop's (hw_desktop.cpp) or the handheld's
// (hw_wiz.cpp), whichever the build compiles. The platform asks for it when no test has
// installed a backend of its own.
#pragma once

class TDeviceBackend;

TDeviceBackend* createDefaultBackend();
