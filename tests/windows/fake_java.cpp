// The stand-in runtime's java.exe and javaw.exe for the checks under wine: answers the version
// probe itself and hands any other command (the Forge installer's processors) to this machine's
// own Java 17 through wine, with the Windows paths and the ';' class path turned into Unix ones.
#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using SpawnFunction = NTSTATUS(CDECL*)(char* const argv[], int wait);
using UnixNameFunction = char*(CDECL*)(LPCWSTR);

std::wstring widen(const std::string& text) {
    std::wstring wide(MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0),
                      L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(),
                        static_cast<int>(wide.size()));
    return wide;
}

std::string narrow(const wchar_t* text) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string out(size > 0 ? size - 1 : 0, '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), size, nullptr, nullptr);
    return out;
}

bool is_windows_path(const std::string& text) {
    return text.size() >= 3 && std::isalpha(static_cast<unsigned char>(text[0])) && text[1] == ':' &&
           (text[2] == '\\' || text[2] == '/');
}

// wine names no file below a missing folder, and a processor's outputs may be there: the
// nearest folder that exists is named and the rest appended.
std::string unix_path(UnixNameFunction unix_name, const std::string& text) {
    if (!is_windows_path(text))
        return text;
    std::string head = text;
    std::string tail;
    while (head.size() > 3) {
        if (char* name = unix_name(widen(head).c_str()))
            return name + tail;
        const std::size_t cut = head.find_last_of("\\/");
        tail = "/" + head.substr(cut + 1) + tail;
        head.resize(std::max<std::size_t>(cut, 3));
    }
    return text;
}

std::vector<std::string> components(const std::string& path) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start < path.size()) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        if (end > start)
            parts.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

// `path` as seen from `base`, both absolute Unix paths.
std::string relative_to(const std::string& path, const std::string& base) {
    const auto to = components(path);
    const auto from = components(base);
    std::size_t common = 0;
    while (common < to.size() && common < from.size() && to[common] == from[common])
        ++common;
    std::string out = ".";
    for (std::size_t i = common; i < from.size(); ++i)
        out += "/..";
    for (std::size_t i = common; i < to.size(); ++i)
        out += "/" + to[i];
    return out;
}

// wine names a file on C: through the prefix's "dosdevices/c:" link, and that ':' would split
// a Unix class path, so such entries are given relative to the current folder.
std::string unix_class_path(UnixNameFunction unix_name, const std::string& text) {
    wchar_t cwd[MAX_PATH];
    const DWORD cwd_length = GetCurrentDirectoryW(MAX_PATH, cwd);
    const std::string unix_cwd =
        cwd_length > 0 && cwd_length < MAX_PATH ? unix_path(unix_name, narrow(cwd)) : std::string();
    std::string out;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find(';', start), text.size());
        if (start > 0)
            out += ':';
        std::string entry = unix_path(unix_name, text.substr(start, end - start));
        if (entry.find(':') != std::string::npos && unix_cwd.starts_with('/'))
            entry = relative_to(entry, unix_cwd);
        out += entry;
        start = end + 1;
    }
    return out;
}

}  // namespace

int main() {
    int argc = 0;
    wchar_t** wide_argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i)
        args.push_back(narrow(wide_argv[i]));
    if (args.size() == 1 && args[0] == "-version") {
        std::fprintf(stderr,
                     "openjdk version \"17.0.13\" 2024-10-15\nOpenJDK Runtime Environment (stand-in)\n");
        return 0;
    }

    // Which of the runtime's programs ran what, for the checks to read.
    if (const char* calls = std::getenv("QUILLMAR_FAKE_JAVA_CALLS")) {
        wchar_t self[MAX_PATH];
        const DWORD length = GetModuleFileNameW(nullptr, self, MAX_PATH);
        const bool game = std::any_of(args.begin(), args.end(), [](const std::string& arg) {
            return arg.find("bootstraplauncher") != std::string::npos;
        });
        if (FILE* log = std::fopen(calls, "a")) {
            std::fprintf(log, "%s %s\n", length > 0 && length < MAX_PATH ? narrow(self).c_str() : "?",
                         game ? "game" : "tool");
            std::fclose(log);
        }
    }
    const char* host_java = std::getenv("QUILLMAR_HOST_JAVA");
    auto spawn = reinterpret_cast<SpawnFunction>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "__wine_unix_spawnvp")));
    auto unix_name = reinterpret_cast<UnixNameFunction>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    if (!host_java || !spawn || !unix_name) {
        std::fprintf(stderr, "stand-in java: runs commands only under wine with QUILLMAR_HOST_JAVA set\n");
        return 1;
    }
    std::vector<std::string> unix_args{host_java};
    for (std::size_t i = 0; i < args.size(); ++i) {
        const bool class_path = i > 0 && (args[i - 1] == "-cp" || args[i - 1] == "-classpath");
        const std::size_t equals = args[i].find('=');
        if (class_path)
            unix_args.push_back(unix_class_path(unix_name, args[i]));
        else if (args[i].starts_with("-D") && equals != std::string::npos)
            // A property naming a folder (-DlibraryDirectory=C:\...) is a path too.
            unix_args.push_back(args[i].substr(0, equals + 1) +
                                unix_path(unix_name, args[i].substr(equals + 1)));
        else
            unix_args.push_back(unix_path(unix_name, args[i]));
    }
    std::vector<char*> argv;
    for (auto& arg : unix_args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    return static_cast<int>(spawn(argv.data(), 1));
}
