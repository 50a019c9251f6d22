// Without libFuzzer (a GCC build), a fuzz target is a program that runs its entry point once on
// every file it is given, and on every file in every folder it is given, in name order. The
// tests use it to replay the seed corpora and every input that once found a fault. Options
// meant for libFuzzer ("-runs=0") are ignored.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace {

std::vector<std::filesystem::path> InputsOf(const std::filesystem::path& argument) {
    if (!std::filesystem::is_directory(argument)) {
        return {argument};
    }
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(argument)) {
        if (entry.is_regular_file())
            files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::filesystem::path> inputs;
    for (int i = 1; i < argc; ++i) {
        if (argv[i][0] == '-')
            continue;
        const auto found = InputsOf(std::filesystem::absolute(argv[i]));
        inputs.insert(inputs.end(), found.begin(), found.end());
    }
    // Read before initialising: a target may change the current folder.
    std::vector<std::vector<uint8_t>> contents;
    for (const auto& path : inputs) {
        std::ifstream file(path, std::ios::binary);
        if (!file) {
            std::fprintf(stderr, "cannot read %s\n", path.c_str());
            return 2;
        }
        contents.emplace_back(std::istreambuf_iterator<char>(file),
                              std::istreambuf_iterator<char>());
    }
    if (LLVMFuzzerInitialize != nullptr) {
        LLVMFuzzerInitialize(&argc, &argv);
    }
    for (size_t i = 0; i < inputs.size(); ++i) {
        std::fprintf(stderr, "%s\n", inputs[i].c_str());
        // A copy of exactly the input's size, so that a sanitizer sees any read beyond it.
        std::vector<uint8_t> copy(contents[i]);
        LLVMFuzzerTestOneInput(copy.data(), copy.size());
    }
    std::fprintf(stderr, "replayed %zu inputs\n", inputs.size());
    return 0;
}
