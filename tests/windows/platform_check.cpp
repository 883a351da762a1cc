// Cross-compiled with MinGW and run under wine by scripts/check-windows: exercises the Windows
// half of the platform layer and the update-apply mode against the real Win32 calls.
#include <windows.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "core/paths.h"
#include "core/small_file.h"
#include "maintenance/update_apply.h"
#include "platform/gpu_preference.h"
#include "platform/owned_file.h"
#include "platform/platform.h"
#include "platform/secret_service.h"
#include "support/fake_clock.h"

using namespace quillmar;
namespace fs = std::filesystem;

namespace {

// Both are counted up by check(); main prints them and turns any failure into exit code 1.
int passed = 0;
int failed = 0;

// Reports one result and carries on, so a failure doesn't hide the checks after it. A caller
// therefore has to guard whatever depends on an earlier step, as the DPAPI checks do with `blob
// &&`.
void check(bool ok, const std::string& what) {
    (ok ? passed : failed) += 1;
    std::printf("%s %s\n", ok ? "ok  " : "FAIL", what.c_str());
}

// Binary mode keeps the runtime from turning CR LF into LF, so comparisons see the bytes as they
// lie on disk. A file that can't be opened reads as an empty string.
std::string read_all(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// True only for a filesystem_error. A step that succeeds gives false, and any other exception
// passes through to the caller.
template <class Step>
bool refuses(Step&& step) {
    try {
        step();
    } catch (const fs::filesystem_error&) {
        return true;
    }
    return false;
}

// The primitives the downloads and the game folder lock stand on, in `folder`.
void check_owned_files(const fs::path& folder) {
    // main runs these checks once in a plainly named folder and once in a Cyrillic one; the suffix
    // tells the two apart in the output.
    const std::string where = " in " + path_utf8(folder.filename());
    // Whatever is thrown on the way becomes one failed check, and main goes on with the rest.
    try {
        fs::create_directories(folder);
        const fs::path path = folder / u8path("\xd1\x84\xd0\xb0\xd0\xb9\xd0\xbb.part");  // файл.part
        auto file = platform::OwnedFile::create_new(path);
        check(fs::exists(path), "create_new makes a fresh file" + where);
        file.write("twelve bytes");
        check(file.size() == 12, "size counts what was written" + where);
        file.sync();
        file.close();
        check(read_all(path) == "twelve bytes", "synced and closed, the bytes are in the file" + where);
        // Closed first, so only the name can stand in the way, not a sharing conflict.
        check(refuses([&] { platform::OwnedFile::create_new(path); }) && read_all(path) == "twelve bytes",
              "create_new refuses an existing name and leaves it alone" + where);

        auto appended = platform::OwnedFile::open_append(path);
        appended.write(" and more");
        // The 12 bytes already there and the 9 new ones make 21, so size() covers the whole file
        // and not just this handle's writes.
        check(appended.size() == 21, "open_append grows the file" + where);
        appended.close();
        check(read_all(path) == "twelve bytes and more", "open_append continues at the end" + where);
        check(refuses([&] { platform::OwnedFile::open_append(folder / "missing.part"); }),
              "open_append refuses a missing file" + where);

        auto emptied = platform::OwnedFile::open_append(path);
        emptied.truncate();
        check(emptied.size() == 0, "truncate empties the file" + where);
        emptied.write("again");
        emptied.close();
        check(read_all(path) == "again", "after truncate writing starts at the beginning" + where);
        platform::sync_folder(folder);

        const fs::path lock_path = folder / "game.lock";
        // Stays held while the next line tries again, so the refusal has to work between two
        // holders in the same process.
        auto first = platform::FileLock::try_acquire(lock_path);
        check(first.has_value(), "a free lock is granted" + where);
        check(!platform::FileLock::try_acquire(lock_path),
              "a held lock is refused to a second holder" + where);
        // Destroying the lock is what releases it.
        first.reset();
        check(platform::FileLock::try_acquire(lock_path).has_value(),
              "a released lock is granted again" + where);
    } catch (const std::exception& error) {
        check(false, "owned files" + where + ": " + error.what());
    }
}

}  // namespace

// The registry value the system's graphics settings read for a program, if any.
std::optional<std::wstring> gpu_entry(const fs::path& program) {
    wchar_t value[64] = {};
    // RegGetValueW counts in bytes, not characters: 64 wide characters of 2 bytes make 128. An
    // entry such as "GpuPreference=2;" needs 17 characters with its terminator.
    DWORD bytes = sizeof value;
    // The value's name is the program's whole path. A missing value and any other error both come
    // back as nullopt.
    if (RegGetValueW(HKEY_CURRENT_USER, L"Software\\Microsoft\\DirectX\\UserGpuPreferences",
                     program.wstring().c_str(), RRF_RT_REG_SZ, nullptr, value, &bytes) != ERROR_SUCCESS)
        return std::nullopt;
    return std::wstring(value);
}

// Plays through two programs, one with no entry beforehand and one whose entry was there first.
// The steps build on each other, since each starts from the registry value the one before it left.
// Neither javaw.exe exists on disk; the path serves as the name of the value.
void check_gpu_preference(const fs::path& folder) {
    const fs::path java = folder / "runtime" / "bin" / "javaw.exe";
    using platform::GpuPreference;
    check(platform::apply_gpu_preference(java, GpuPreference::high_performance) &&
              gpu_entry(java) == L"GpuPreference=2;",
          "GPU preference: the discrete card written");
    check(platform::apply_gpu_preference(java, GpuPreference::power_saving) &&
              gpu_entry(java) == L"GpuPreference=1;",
          "GPU preference: changed to the integrated card");
    check(platform::apply_gpu_preference(java, GpuPreference::system) && !gpu_entry(java),
          "GPU preference: the launcher's own entry removed");
    // An entry the player made in the system's settings is theirs: "system" leaves it.
    const fs::path other = folder / "other" / "javaw.exe";
    // The same text the launcher writes for high_performance, so the check shows that "system"
    // goes by who made the entry, not by what it says.
    const std::wstring own = L"GpuPreference=2;";
    // The size is in bytes and includes the terminating null: (16 + 1) * 2 = 34.
    RegSetKeyValueW(HKEY_CURRENT_USER, L"Software\\Microsoft\\DirectX\\UserGpuPreferences",
                    other.wstring().c_str(), REG_SZ, own.c_str(), DWORD((own.size() + 1) * sizeof(wchar_t)));
    check(platform::apply_gpu_preference(other, GpuPreference::system) && gpu_entry(other) == own,
          "GPU preference: the player's own entry kept");
    // Overwritten by the launcher, it comes back with the system's choice.
    const std::wstring players = L"GpuPreference=1;";
    RegSetKeyValueW(HKEY_CURRENT_USER, L"Software\\Microsoft\\DirectX\\UserGpuPreferences",
                    other.wstring().c_str(), REG_SZ, players.c_str(),
                    DWORD((players.size() + 1) * sizeof(wchar_t)));
    check(platform::apply_gpu_preference(other, GpuPreference::high_performance) &&
              gpu_entry(other) == L"GpuPreference=2;",
          "GPU preference: the player's entry overwritten");
    // The player's 1 differs from the 2 the launcher wrote over it, so an entry merely left in
    // place would fail here.
    check(platform::apply_gpu_preference(other, GpuPreference::system) && gpu_entry(other) == players,
          "GPU preference: the player's entry put back");
}

// The game ticket's folder and file made the user's alone. Wine answers the call but keeps no
// DACL set on a file (it reads back its default, made from the Unix mode), so only the call and
// the file's use afterwards are checked here; the DACL itself only on real Windows.
void check_owner_only(const fs::path& folder) {
    const fs::path local = folder / "config" / "quillmar-local";
    fs::create_directories(local);
    const Done folder_done = platform::restrict_to_owner(local);
    check(bool(folder_done), "owner-only: the ticket's folder " + folder_done.error());
    std::ofstream(local / "session.json") << "{}";
    const Done file_done = platform::restrict_to_owner(local / "session.json");
    check(bool(file_done), "owner-only: the ticket " + file_done.error());
    // Shows that the restriction hasn't shut out the owner.
    check(read_small_file(local / "session.json") == "{}", "the ticket reads back");
    try {
        // Has to throw: an empty result is the answer for a missing file, as the last check here
        // expects, and a folder must not pass for one.
        read_small_file(local);
        check(false, "a folder is refused by the small-file reader");
    } catch (const fs::filesystem_error&) {
        check(true, "a folder is refused by the small-file reader");
    }
    // One byte over the limit of 16 used below, the smallest size that must be refused.
    std::ofstream(folder / "big.txt") << std::string(17, 'x');
    try {
        read_small_file(folder / "big.txt", 16);
        check(false, "a file over the limit is refused");
    } catch (const fs::filesystem_error& error) {
        // The error code is compared as well, because a file that couldn't be opened might also
        // end in a filesystem_error.
        check(error.code() == std::errc::file_too_large, "a file over the limit is refused");
    }
    check(!read_small_file(folder / "missing.txt"), "a missing file reads as nothing");
}

// Plays two parts. With one extra argument it runs the checks; with none it is the "new launcher"
// that the update run below has started.
int main(int argc, char** argv) {
    auto arguments = platform::command_line_arguments(argc, argv);
    // The first element is the program itself, so a size of 1 means no arguments. Without the
    // early return the restarted copy would run all the checks and start an update of its own.
    if (arguments.size() == 1) {
        // Started by the update-apply run below: leave a mark in the working folder.
        std::ofstream("started.txt") << "started";
        return 0;
    }

    // The bytes beyond ASCII show that the round trip leaves UTF-8 as it is.
    const std::string token = "token-\xd1\x82\xd0\xb5\xd1\x81\xd1\x82";
    auto blob = platform::dpapi_crypt(token, platform::CryptDirection::protect);
    check(blob && !blob->empty() && *blob != token, "DPAPI protects");
    auto plain = blob ? platform::dpapi_crypt(*blob, platform::CryptDirection::unprotect) : std::nullopt;
    check(plain && *plain == token, "DPAPI round trip");
    check(!platform::dpapi_crypt("not a blob", platform::CryptDirection::unprotect), "DPAPI refuses garbage");
    check(platform::system_secret_keeping() == platform::SecretKeeping::dpapi, "DPAPI keeps the secrets");
    check(!platform::secret_lookup({"org.quillmar.Launcher", "device_id", "x"}, std::chrono::seconds(1)).ok,
          "no secret service");

    auto memory = platform::total_physical_memory_bytes();
    // 256 << 20 is 268,435,456 bytes, or 256 MiB, a floor that a total given in kilobytes would
    // miss on ordinary machines.
    check(memory && *memory > (256ull << 20), "GlobalMemoryStatusEx total");
    // The folder doesn't exist, yet the space has to be reported, as it must be before a first
    // download creates its target.
    check(platform::free_disk_bytes(fs::temp_directory_path() / "not-yet").has_value(), "free disk space");
    check(platform::host_arch() == "x64", "host architecture " + platform::host_arch());
    check(platform::executable_path().extension() == ".exe", "executable path");
    // The run has to pass exactly this word. It is spelled in bytes so that the comparison doesn't
    // hang on the encoding of the source.
    check(arguments.size() == 2 && arguments[1] == "\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82",
          "UTF-8 command line");

    test::FakeClock clock;
    check(platform::wait_for_pid_exit(0, std::chrono::seconds(1), clock), "pid 0 counts as exited");
    check(platform::wait_for_pid_exit(0x7ffffff0, std::chrono::seconds(1), clock),
          "missing pid counts as exited");
    // This process is certain to be running, so only the time limit can end the wait.
    check(!platform::wait_for_pid_exit(GetCurrentProcessId(), std::chrono::milliseconds(200), clock),
          "own pid times out");
    const Done missing = platform::start_detached("C:\\nowhere\\missing.exe", "C:\\");
    check(!missing && missing.failure().code != 0, "missing program fails with the system's code");

    // The game's watch thread carries its whole name here (Linux cuts it to 15 bytes).
    using GetThreadDescriptionFn = HRESULT(WINAPI*)(HANDLE, PWSTR*);
    // Looked up at run time because older Windows lacks the function, and a direct import would
    // keep the whole program from starting there. The cast by way of void* avoids the compiler's
    // warning about unrelated function types.
    auto get_description = reinterpret_cast<GetThreadDescriptionFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetThreadDescription")));
    if (get_description) {
        platform::name_this_thread("quillmar-game-watch");
        PWSTR description = nullptr;
        check(SUCCEEDED(get_description(GetCurrentThread(), &description)) && description &&
                  std::wstring(description) == L"quillmar-game-watch",
              "thread name");
        // The system allocates the string and leaves freeing it to the caller. LocalFree accepts
        // null, so a failed call needs no branch.
        LocalFree(description);
    }

    // Size and time from GetFileAttributesExW, the time as nanoseconds since the Unix epoch.
    const fs::path stat_probe = fs::temp_directory_path() / "quillmar-stat-probe.bin";
    std::ofstream(stat_probe, std::ios::binary) << "twelve bytes";
    {
        // 1,700,000,001.2345678 s after 1970, in 100 ns steps after 1601
        const unsigned long long ticks = 116444736000000000ull + 17000000012345678ull;
        // A FILETIME holds its 64 bits in two halves, the low one first: the plain cast keeps the
        // lower 32 bits and the shift brings down the upper 32.
        FILETIME written{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
        // The right to write attributes is all SetFileTime needs, so the twelve bytes stay as they
        // are.
        HANDLE file =
            CreateFileW(stat_probe.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        SetFileTime(file, nullptr, nullptr, &written);
        CloseHandle(file);
    }
    const auto stat = platform::regular_file_stat(stat_probe);
    // The same time the other way round: 17,000,000,012,345,678 ticks after 1970, times 100 ns,
    // gives 1,700,000,001,234,567,800.
    check(stat && stat->size == 12 && stat->mtime_ns == 1'700'000'001'234'567'800,
          "file size and nanosecond time");
    check(!platform::regular_file_stat(fs::temp_directory_path()), "a folder is no regular file");
    fs::remove(stat_probe);

    const fs::path owned_root = fs::temp_directory_path() / "quillmar-owned-files";
    // Files left by an interrupted run would make create_new refuse its first name.
    fs::remove_all(owned_root);
    check_owned_files(owned_root / "plain");
    check_owned_files(owned_root / u8path("\xd0\xbf\xd0\xb0\xd0\xbf\xd0\xba\xd0\xb0"));  // папка
    fs::remove_all(owned_root);

    // A full update-apply run: this executable, copied, is the new launcher.
    fs::path root = fs::temp_directory_path() / "quillmar-windows-check";
    // A started.txt left from an earlier run would let the restart check below pass on its own.
    fs::remove_all(root);
    fs::create_directories(root / "install");
    fs::create_directories(root / "staged");
    fs::path destination = root / "install" / "launcher.exe";
    fs::path source = root / "staged" / "launcher.exe";
    std::ofstream(destination) << "old";
    // The new launcher has to be a real program, because it is started after the swap; the old one
    // is only ever replaced, so a few bytes of text will do.
    fs::copy_file(platform::executable_path(), source);
    // A smaller build is padded to 1,048,576 bytes, which is 1 MiB. Bytes added behind the
    // program's image don't keep Windows from starting it.
    if (fs::file_size(source) < 1048576)
        fs::resize_file(source, 1048576);
    UpdateApplier applier(root / "updates", clock);
    int code = applier.run_apply_update_worker(0, destination, source);
    check(code == 0, "update apply exit code " + std::to_string(code));
    std::string log = read_all(root / "updates" / "update_apply.log");
    check(log.find("replaced ok") != std::string::npos && log.find("restarted") != std::string::npos,
          "update log: " + log);
    // The source must have been moved away, and the old launcher's backup must not stay behind.
    check(!fs::exists(source) && !fs::exists(root / "install" / "launcher.exe.old"),
          "swapped without leftovers");
    // The restarted program runs on its own, so its mark is polled for, up to 100 times 100 ms or
    // about ten seconds. It writes to a relative path, so finding the mark in install also proves
    // the working folder.
    for (int i = 0; i < 100 && !fs::exists(root / "install" / "started.txt"); ++i)
        Sleep(100);
    check(fs::exists(root / "install" / "started.txt"), "new launcher started in its folder");

    // Renames that keep failing fall back to the reboot schedule.
    std::ofstream(source) << std::string(1048576, 'x');
    // A share mode of 0 shuts out every other open of the file, so the destination can't be moved
    // aside until CloseHandle.
    HANDLE lock = CreateFileW(destination.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    const auto outcome = applier.replace_launcher_exe(source, destination);
    CloseHandle(lock);
    log = read_all(root / "updates" / "update_apply.log");
    // Two results are accepted: the replacement put off until the reboot, or a log that says the
    // retries ran out.
    check(outcome == UpdateApplier::Replaced::at_reboot ||
              log.find("replace failed after retries") != std::string::npos,
          "locked destination: " + std::to_string(static_cast<int>(outcome)));
    // Prints at most the last 400 bytes. The length is tested first because the subtraction is
    // unsigned and would wrap round: a log of 300 bytes is printed from 0, one of 1000 from 600.
    std::printf("%s\n", log.substr(log.size() > 400 ? log.size() - 400 : 0).c_str());

    check_gpu_preference(root);
    check_owner_only(root / u8path("\xd0\xb8\xd0\xb3\xd1\x80\xd0\xb0"));  // игра

    std::printf("%d passed, %d failed\n", passed, failed);
    return failed == 0 ? 0 : 1;
}
