#pragma once
// Where the program proper lives, for its launcher (shell/lanceur.cpp, a
// static program without Qt) and for the program itself. What is started is
// the launcher, `<folder>/brivalin`; the program proper is a file of the same
// name in a folder of its own beside it, `<folder>/programme/brivalin`: the
// system names a process after the file it runs, so the process is named
// `brivalin` from its first instant, before and after the launcher becomes
// the program. Plain C++ only: the launcher links nothing else.

#include <string>
#include <vector>

namespace programlocation {

// The program proper's folder, beside the launcher, and its file name.
inline constexpr char kFolder[] = "programme";
inline constexpr char kName[] = "brivalin";

// The folder part of a path, without its last "/" ("" for a bare name, "/"
// for a file of the root).
inline std::string folderOf(const std::string& path)
{
    const std::string::size_type slash = path.rfind('/');
    if (slash == std::string::npos)
        return std::string();
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// The program proper beside a launcher that lives in `folder` ("" for
// none: nothing).
inline std::string besideLauncher(const std::string& folder)
{
    if (folder.empty())
        return std::string();
    return folder + (folder.back() == '/' ? "" : "/") + kFolder + "/" + kName;
}

// The file a command name runs, as a shell looked it up: a name with a "/"
// is itself; a bare name is the first executable file of that name in the
// folders of `path` (a PATH value; an empty entry is the current folder).
// "" when none is found.
template <class Executable>
std::string lookUp(const std::string& command, const std::string& path, Executable executable)
{
    if (command.empty() || command.find('/') != std::string::npos)
        return command;
    std::string::size_type from = 0;
    for (;;) {
        const std::string::size_type colon = path.find(':', from);
        const std::string folder = path.substr(from, colon == std::string::npos ? std::string::npos : colon - from);
        const std::string file = (folder.empty() ? std::string(".") : folder) + "/" + command;
        if (executable(file))
            return file;
        if (colon == std::string::npos)
            return std::string();
        from = colon + 1;
    }
}

// The places where the launcher looks for the program proper, in this order
// and each once: beside the file the system says was started
// (/proc/self/exe; "" when it cannot tell, without /proc), beside the file
// its argv[0] names (its links followed, a bare name looked up in PATH),
// and in the folder the build put it in. A launcher started through a hard
// link or copied alone elsewhere finds the build's program by the last.
inline std::vector<std::string> candidates(const std::string& startedFile, const std::string& argv0File,
                                           const std::string& builtFolder)
{
    std::vector<std::string> list;
    for (const std::string& c : {besideLauncher(folderOf(startedFile)), besideLauncher(folderOf(argv0File)),
                                 builtFolder.empty() ? std::string() : builtFolder + "/" + kName}) {
        bool seen = c.empty();
        for (const std::string& l : list)
            seen = seen || l == c;
        if (!seen)
            list.push_back(c);
    }
    return list;
}

} // namespace programlocation
