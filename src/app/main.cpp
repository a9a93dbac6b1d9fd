#include "device/platform_wiz.h"

int main()
{
    initPlatform();
    return 0;
}
