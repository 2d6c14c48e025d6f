// Runs a fuzz target once on each file named on the command line, as a libFuzzer program does
// when given files: for compilers without libFuzzer. Exit status 1 when a file cannot be read;
// a fault in the target ends the program through the sanitizers or abort().
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FILE...\n", argv[0]);
        return 1;
    }
    for (int i = 1; i < argc; ++i) {
        std::ifstream file(argv[i], std::ios::binary);
        if (!file) {
            std::fprintf(stderr, "%s: cannot read\n", argv[i]);
            return 1;
        }
        // Read in one piece: a character at a time, a seed of 24 MiB took seconds.
        file.seekg(0, std::ios::end);
        const std::streamoff length = file.tellg();
        file.seekg(0, std::ios::beg);
        if (length < 0) {
            std::fprintf(stderr, "%s: cannot read\n", argv[i]);
            return 1;
        }
        // A buffer of exactly the input's size, so that the sanitizer sees a read past its end.
        const std::size_t size = std::size_t(length);
        const auto data = std::make_unique<std::uint8_t[]>(size);
        if (!file.read(reinterpret_cast<char*>(data.get()), length)) {
            std::fprintf(stderr, "%s: cannot read\n", argv[i]);
            return 1;
        }
        LLVMFuzzerTestOneInput(data.get(), size);
        std::printf("replayed %s (%zu bytes)\n", argv[i], size);
    }
    return 0;
}
