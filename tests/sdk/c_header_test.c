/* Compiled as C: the public header must stand on its own in a C translation unit. */
#include "KOR3D_SDK.h"

#include <stdio.h>

int main(void) {

    uint8_t handles[4];
    uint8_t count = 0xFF;
    if (KOR3D_SetDebugCallBack(NULL, NULL) != KOR3D_OK) return 1;
    if (KOR3D_ScanDeviceList(handles, &count) != KOR3D_OK || count != 0) return 1;
    if (handles[0] != KOR3D_NO_DEVICE) return 1;
    printf("public header compiled as C; %d devices connected\n", count);
    return 0;
}
