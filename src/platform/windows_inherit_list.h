#pragma once

// Win32 only: included by the process starters on Windows.

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <algorithm>
#include <vector>

namespace quillmar::platform {

// The handles a child may inherit, named one by one: its standard streams and nothing else.
// CreateProcessW with inheritance on otherwise hands the child every inheritable handle this
// process holds (sockets, files, pipes of other children). Kept alive until CreateProcessW has
// returned.
class InheritList {
  public:
    InheritList() = default;
    InheritList(const InheritList&) = delete;
    InheritList& operator=(const InheritList&) = delete;
    ~InheritList() { release(); }

    // A copy of `base` with the list of its standard handles attached; start the child with
    // startup_info(), EXTENDED_STARTUPINFO_PRESENT and inheritance on. False when there is
    // nothing to inherit (or no list could be made): then start it with inheritance off.
    bool attach(const STARTUPINFOW& base) {
        release();
        _startup = {};
        _startup.StartupInfo = base;
        _startup.StartupInfo.cb = sizeof(STARTUPINFOEXW);
        _handles.clear();
        if (base.dwFlags & STARTF_USESTDHANDLES) {
            for (HANDLE handle : {base.hStdInput, base.hStdOutput, base.hStdError}) {
                DWORD flags = 0;
                // The list takes only inheritable handles, each once.
                if (handle && handle != INVALID_HANDLE_VALUE && GetHandleInformation(handle, &flags) &&
                    (flags & HANDLE_FLAG_INHERIT) &&
                    std::find(_handles.begin(), _handles.end(), handle) == _handles.end())
                    _handles.push_back(handle);
            }
        }
        if (_handles.empty())
            return false;
        SIZE_T size = 0;
        InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
        _storage.assign(size, 0);
        if (!InitializeProcThreadAttributeList(list(), 1, 0, &size))
            return false;
        _initialized = true;
        if (!UpdateProcThreadAttribute(list(), 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, _handles.data(),
                                       _handles.size() * sizeof(HANDLE), nullptr, nullptr))
            return false;
        _startup.lpAttributeList = list();
        return true;
    }

    STARTUPINFOW* startup_info() { return &_startup.StartupInfo; }

  private:
    LPPROC_THREAD_ATTRIBUTE_LIST list() {
        return reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(_storage.data());
    }
    void release() {
        if (_initialized)
            DeleteProcThreadAttributeList(list());
        _initialized = false;
    }

    STARTUPINFOEXW _startup{};
    std::vector<HANDLE> _handles;
    std::vector<unsigned char> _storage;
    bool _initialized = false;
};

}  // namespace quillmar::platform
