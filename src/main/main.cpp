#include <cstdio>

int main() {
    std::fputs("corvelo: the window is not built yet\n", stderr);
    return 1;
}
