/*
 * c_integrator: a plain C program against the installed KOR3D_SDK.
 *
 * Connects to a 3D910 camera (or kor3d-sim), reads its version and serial number, changes the
 * integration time and the smoothing filter, reads both back and prints everything.
 *
 *   c_integrator [HOST [PORT [MICROSECONDS]]]      (default 127.0.0.1 12345 1500)
 *
 * Exit status: 0 when every call succeeded and the settings read back as written.
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <KOR3D_SDK.h>

static void printDebugLine(const char* line, void* user) {
    (void)user;
    fprintf(stderr, "[KOR3D] %s", line);
}

static const char* smoothingName(uint8_t type) {
    switch (type) {
    case KOR3D_SMOOTH_NONE: return "none";
    case KOR3D_SMOOTH_SLIDING_AVERAGE: return "sliding average";
    case KOR3D_SMOOTH_GAUSSIAN: return "Gaussian";
    default: return "unknown";
    }
}

/* Prints what failed and its result code; returns 0 so callers can chain with &&. */
static int check(uint8_t result, const char* what) {
    if (result == KOR3D_OK) return 1;
    fprintf(stderr, "%s failed with result %u\n", what, (unsigned)result);
    return 0;
}

int main(int argc, char** argv) {
    const char* host = argc > 1 ? argv[1] : "127.0.0.1";
    const uint16_t port = (uint16_t)(argc > 2 ? atoi(argv[2]) : 12345);
    const uint32_t integration = (uint32_t)(argc > 3 ? strtoul(argv[3], NULL, 10) : 1500);
    const uint8_t smoothType = KOR3D_SMOOTH_GAUSSIAN;
    const uint32_t smoothFrames = 5;

    uint8_t device = KOR3D_NO_DEVICE;
    uint8_t version[6];
    char serial[KOR3D_SN_BUFFER_SIZE]; /* large enough for any serial number the camera sends */
    uint32_t readIntegration = 0;
    uint8_t readType = 0;
    uint32_t readFrames = 0;
    int ok;

    KOR3D_SetDebugCallBack(printDebugLine, NULL);
    if (!check(KOR3D_ConnectByEthernet(host, port, &device), "KOR3D_ConnectByEthernet")) return 1;
    printf("connected to %s:%u as device %u\n", host, (unsigned)port, (unsigned)device);

    ok = check(KOR3D_GetDeviceVersion(device, version), "KOR3D_GetDeviceVersion");
    if (ok)
        printf("device version: 20%02u/%02u/%02u V%u.%u.%u\n", (unsigned)version[0], (unsigned)version[1],
               (unsigned)version[2], (unsigned)version[3], (unsigned)version[4], (unsigned)version[5]);
    ok = check(KOR3D_GetDeviceSN(device, serial), "KOR3D_GetDeviceSN") && ok;
    if (ok) printf("serial number: %s\n", serial);

    ok = check(KOR3D_SetIntegTime(device, integration), "KOR3D_SetIntegTime") && ok;
    ok = check(KOR3D_SetSmoothFilter(device, smoothType, smoothFrames), "KOR3D_SetSmoothFilter") && ok;
    ok = check(KOR3D_GetIntegTime(device, &readIntegration), "KOR3D_GetIntegTime") && ok;
    ok = check(KOR3D_GetSmoothFilter(device, &readType, &readFrames), "KOR3D_GetSmoothFilter") && ok;
    if (ok) {
        printf("integration time: %lu us\n", (unsigned long)readIntegration);
        printf("smoothing filter: %s over %lu frames\n", smoothingName(readType), (unsigned long)readFrames);
        if (readIntegration != integration || readType != smoothType || readFrames != smoothFrames) {
            fprintf(stderr, "the camera did not keep what was written\n");
            ok = 0;
        }
    }

    KOR3D_DisConnect(device);
    return ok ? 0 : 1;
}
