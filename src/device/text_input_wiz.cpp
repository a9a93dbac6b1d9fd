// Typed text, from whatever keyboard the device backend has.
#include "device/input_wiz.h"
#include "device/platform_wiz.h"

int takeTypedText(char* buf, int size)
{
    TDeviceBackend* backend = deviceBackend();
    if (!backend) {
        if (size > 0)
            buf[0] = 0;
        return 0;
    }
    return backend->takeTypedText(buf, size);
}
