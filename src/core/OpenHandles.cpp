/*
 * Counts the open handles on a file by walking every numeric directory under /proc, opening its fd
 * directory and comparing the device and inode that each descriptor resolves to with those of the
 * file itself. Builds without Q_OS_LINUX always answer -1.
 */
#include "OpenHandles.h"

#include <QFile>

#ifdef Q_OS_LINUX
#include <cctype>
#include <dirent.h>
#include <string>
#include <sys/stat.h>
#endif

namespace OpenHandles {

int count(const QString& file) {
#ifdef Q_OS_LINUX
    struct stat target {};
    // A file that cannot be stat'ed, such as one that does not exist, has no handles to count, so
    // the answer is 0 and not -1.
    if (::stat(QFile::encodeName(file).constData(), &target) != 0)
        return 0;
    DIR* proc = ::opendir("/proc");
    if (!proc)
        return -1;
    int found = 0;
    while (const dirent* p = ::readdir(proc)) {
        if (!std::isdigit(static_cast<unsigned char>(p->d_name[0])))
            continue;
        const std::string fdPath = std::string("/proc/") + p->d_name + "/fd";
        // Another user's processes cannot be looked into; they cannot open the owner-only file either.
        DIR* fds = ::opendir(fdPath.c_str());
        if (!fds)
            continue;
        while (const dirent* f = ::readdir(fds)) {
            if (f->d_name[0] == '.')
                continue;
            const std::string link = fdPath + '/' + f->d_name;
            struct stat st {};
            // stat follows the fd link to the object that is actually open, so device plus inode
            // matches it however it was opened. Links that fail to stat are skipped.
            if (::stat(link.c_str(), &st) == 0 && st.st_dev == target.st_dev && st.st_ino == target.st_ino)
                ++found;
        }
        ::closedir(fds);
    }
    ::closedir(proc);
    return found;
#else
    Q_UNUSED(file);
    return -1;
#endif
}

} // namespace OpenHandles
