// write_module_digest MODULE: the build's step after linking the window's
// module. Writes MODULE.digest, which the program compares before it loads
// the module; the digest is written beside its name and renamed into place,
// so that a build stopped halfway leaves no digest of half a file.
#include "platform/modules/module_digest.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

int fail(const std::string& what) {
    std::fprintf(stderr, "write_module_digest: %s: %s\n", what.c_str(), std::strerror(errno));
    return 1;
}

bool write_whole(int fd, const std::string& text) {
    for (std::size_t done = 0; done < text.size();) {
        const ssize_t wrote = write(fd, text.data() + done, text.size() - done);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) return false;
        done += static_cast<std::size_t>(wrote);
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: write_module_digest MODULE\n");
        return 2;
    }
    const std::string module = argv[1];
    const int in = open(module.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return fail(module);
    const std::optional<std::uint64_t> digest = kalv::platform::digest_of_file(in);
    close(in);
    if (!digest) return fail(module);

    const std::string target = module + kalv::platform::kModuleDigestSuffix;
    const std::string staged = target + ".new";
    const int out = open(staged.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (out < 0) return fail(staged);
    const bool written = write_whole(out, kalv::platform::digest_text(*digest));
    if (close(out) != 0 || !written) return fail(staged);
    if (rename(staged.c_str(), target.c_str()) != 0) return fail(target);
    return 0;
}
