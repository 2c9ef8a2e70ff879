#include <cstdio>

int main()
{
    std::printf("Morvane Scout %s\n", MORVANE_SCOUT_VERSION);
    return 0;
}
