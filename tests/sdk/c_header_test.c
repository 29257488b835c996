/* Compiled as C: the public header must stand on its own in a C translation unit. */
#include "KOR3D_SDK.h"

#include <stdio.h>

int main(void) {
    uint8_t version[6] = {0};
    uint8_t handles[4];
    uint8_t count = 0xFF;
    if (KOR3D_GetSDKVersion(version) != KOR3D_OK) return 1;
    if (KOR3D_ScanDeviceList(handles, &count) != KOR3D_OK || count != 0) return 1;
    if (handles[0] != KOR3D_NO_DEVICE) return 1;
    printf("SDK version %u.%u.%u (20%02u-%02u-%02u)\n", version[3], version[4], version[5], version[0],
           version[1], version[2]);
    return 0;
}
