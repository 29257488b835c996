// Writes the simulated camera's scene for the Python tests: the 32 motion steps, each the
// distance image then the amplitude image, 307,200 little-endian u16 values apiece.
#include <cstdio>

#include "sim/scene.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: kor3d_scene_dump FILE\n");
        return 2;
    }
    std::FILE* f = std::fopen(argv[1], "wb");
    if (f == nullptr) {
        std::perror(argv[1]);
        return 1;
    }
    const auto& scene = kor3d::sim::Scene::instance();
    bool ok = true;
    for (int i = 0; i < kor3d::sim::Scene::kSteps; ++i) {
        const auto& step = scene.step(i);
        ok = ok && std::fwrite(step.distance.data(), 2, step.distance.size(), f) == step.distance.size();
        ok = ok && std::fwrite(step.amplitude.data(), 2, step.amplitude.size(), f) == step.amplitude.size();
    }
    ok = std::fclose(f) == 0 && ok;
    return ok ? 0 : 1;
}
