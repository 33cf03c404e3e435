// Stands in for a new version of the program: a real program (the test marks it as an AppImage
// of type 2) that notes it was started, with its arguments, in the file its environment names.
#include <cstdlib>
#include <fstream>
#include <string>

int main(int argc, char** argv) {
    const char* marker = std::getenv("FAKE_APPIMAGE_MARKER");
    if (!marker) return 2;
    std::string args;
    for (int i = 1; i < argc; ++i) args += std::string(argv[i]) + " ";
    std::ofstream(marker) << "new " << args << "\n";
    return 0;
}
