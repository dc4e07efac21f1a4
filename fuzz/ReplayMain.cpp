// A main() for a libFuzzer target without libFuzzer: runs the target once on each input named on
// the command line (a file, or every file of a folder), all of them in sorted order, so that any
// compiler builds the target and a test can replay a kept corpus under the sanitizers.
//   dispatcher_replay fuzz/dispatcher/corpus [more folders or files...]
// Prints each input before it runs (the last name before a sanitizer report is the culprit) and
// the count at the end. Fails when an argument is neither file nor folder, a file cannot be read,
// or nothing ran: a corpus that went missing must not pass as a clean run.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
// Optional in a target, as under libFuzzer: weak, so a target without one still links.
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace {

namespace fs = std::filesystem;

// The inputs an argument names: the file itself, or the regular files directly in the folder.
bool Collect(const char* argument, std::vector<fs::path>& inputs)
{
    const fs::path named(argument);
    std::error_code error;
    if (fs::is_regular_file(named, error)) {
        inputs.push_back(named);
        return true;
    }
    if (!fs::is_directory(named, error)) {
        std::fprintf(stderr, "replay: %s is neither a file nor a folder\n", argument);
        return false;
    }
    fs::directory_iterator it(named, error), end;
    for (; !error && it != end; it.increment(error)) {
        if (it->is_regular_file(error)) inputs.push_back(it->path());
    }
    if (error) {
        std::fprintf(stderr, "replay: cannot list %s: %s\n", argument, error.message().c_str());
        return false;
    }
    return true;
}

bool Run(const fs::path& input)
{
    // A buffer of exactly the input's size, never null (as libFuzzer gives): AddressSanitizer
    // reports a read one byte past it, even for an empty input.
    std::error_code error;
    const std::uintmax_t size = fs::file_size(input, error);
    std::ifstream in(input, std::ios::binary);
    if (error || !in) {
        std::fprintf(stderr, "replay: cannot read %s\n", input.c_str());
        return false;
    }
    const std::unique_ptr<std::uint8_t[]> data(new std::uint8_t[size]);
    in.read(reinterpret_cast<char*>(data.get()), static_cast<std::streamsize>(size));
    if (static_cast<std::uintmax_t>(in.gcount()) != size) {
        std::fprintf(stderr, "replay: cannot read %s\n", input.c_str());
        return false;
    }
    std::fprintf(stderr, "Running: %s (%ju bytes)\n", input.c_str(), size);
    LLVMFuzzerTestOneInput(data.get(), static_cast<std::size_t>(size));
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FILE-OR-FOLDER...\n", argv[0]);
        return 2;
    }
    std::vector<fs::path> inputs;
    bool ok = true;
    for (int i = 1; i < argc; ++i) ok = Collect(argv[i], inputs) && ok;
    std::sort(inputs.begin(), inputs.end());

    if (LLVMFuzzerInitialize) LLVMFuzzerInitialize(&argc, &argv);
    std::size_t ran = 0;
    for (const fs::path& input : inputs) {
        if (Run(input)) ++ran;
        else ok = false;
    }
    std::fprintf(stderr, "replay: ran %zu inputs\n", ran);
    if (ran == 0) std::fprintf(stderr, "replay: no input ran\n");
    return ok && ran > 0 ? 0 : 1;
}
