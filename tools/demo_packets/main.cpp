// Writes the demo packet files into the resource folder given as argument.
#include "DemoModels.h"

#include <cstdio>
#include <exception>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <resource folder>\n", argv[0]);
        return 2;
    }
    try {
        demo::writeDemoModels(argv[1]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "demo packets: %s\n", e.what());
        return 1;
    }
    return 0;
}
