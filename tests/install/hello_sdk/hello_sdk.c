/* Smallest program against the installed SDK: prints the library's version. */
#include <stdio.h>

#include "KOR3D_SDK.h"

int main(void) {
    uint8_t v[6] = {0};
    if (KOR3D_GetSDKVersion(v) != KOR3D_OK) {
        fprintf(stderr, "KOR3D_GetSDKVersion failed\n");
        return 1;
    }
    printf("KOR3D_SDK %u.%u.%u (20%02u/%02u/%02u)\n", v[3], v[4], v[5], v[0], v[1], v[2]);
    return 0;
}
