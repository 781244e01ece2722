// The save opener on damaged files: whatever bytes lie at the save's path (and beside it as its -wal), opening
// either gives a save that reads and takes a write, or refuses with the reason logged; a file that is not a
// readable save is moved aside with its bytes, never lost and never crashed on.
//
// The first input byte chooses what the rest is: 0, the whole save file; 1, edits of a real save (each edit two
// bytes of offset, one of length, then that many bytes), so the fuzzer reaches past SQLite's header checks;
// 2, a -wal file beside a real save.

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/core/Log.h"
#include "engine/prefs/PreferenceStore.h"
#include "engine/prefs/SqlitePreferenceBackend.h"
#include "fuzz/FuzzTarget.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

Bytes Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void Write(const fs::path& path, const std::uint8_t* data, std::size_t size) {
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data),
                                                                  static_cast<std::streamsize>(size));
}

fs::path Folder() {
    static const fs::path folder = [] {
        fs::path made = fs::temp_directory_path() / ("countersteer-fuzz-save-" + std::to_string(getpid()));
        fs::create_directories(made);
        return made;
    }();
    return folder;
}

// A save as the game leaves it: every kind of value, some long texts, cleanly closed into one file.
const Bytes& RealSave() {
    static const Bytes bytes = [] {
        const fs::path path = Folder() / "template.sqlite";
        fs::remove(path);
        engine::PreferenceStore::Open(path);
        engine::PreferenceStore::Batch batch;
        for (int i = 0; i < 40; ++i) {
            engine::PreferenceStore::SetInt("Int" + std::to_string(i), i * 1000 - 7);
            engine::PreferenceStore::SetFloat("Float" + std::to_string(i), static_cast<float>(i) / 3.0f);
            engine::PreferenceStore::SetString("Text" + std::to_string(i), std::string(static_cast<std::size_t>(i) * 20, 't'));
        }
        batch.Commit();
        engine::PreferenceStore::Close();
        return Read(path);
    }();
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzRuntime();
    static const bool quiet = [] {
        engine::Log::SetEchoToStderr(false);
        return true;
    }();
    (void)quiet;
    if (size == 0) return 0;
    const fs::path save = Folder() / "prefs.sqlite";
    for (const auto& entry : fs::directory_iterator(Folder()))
        if (entry.path().filename() != "template.sqlite") fs::remove_all(entry.path());

    Bytes file;
    switch (data[0] % 3) {
        case 0: file.assign(data + 1, data + size); break;
        case 1:
            file = RealSave();
            for (std::size_t i = 1; i + 3 <= size;) {
                const std::size_t offset = (std::size_t{data[i]} << 8 | data[i + 1]) * 8 % file.size();
                const std::size_t length = data[i + 2];
                i += 3;
                for (std::size_t k = 0; k < length && i < size; ++k, ++i) file[(offset + k) % file.size()] = data[i];
            }
            break;
        default:
            file = RealSave();
            Write(fs::path(save.string() + "-wal"), data + 1, size - 1);
            break;
    }
    Write(save, file.data(), file.size());

    if (engine::PreferenceStore::Open(save)) {
        // Open passed the file: it must then read and take a write like any save.
        (void)engine::PreferenceStore::GetInt("Int3");
        const bool stored = engine::PreferenceStore::SetInt("FuzzWrite", 7);
        engine::PreferenceStore::Close();
        if (stored) {
            FUZZ_CHECK(engine::PreferenceStore::Open(save));
            FUZZ_CHECK(engine::PreferenceStore::GetInt("FuzzWrite") == 7);
            engine::PreferenceStore::Close();
        }
    }
    // A save moved aside keeps its bytes.
    for (const auto& entry : fs::directory_iterator(Folder())) {
        const std::string name = entry.path().filename().string();
        const bool companion = name.ends_with("-wal") || name.ends_with("-shm") || name.ends_with("-journal");
        if (name.starts_with("prefs.sqlite.corrupt-") && !companion) FUZZ_CHECK(Read(entry.path()) == file);
    }
    engine::Log::ClearMemory();
    return 0;
}
