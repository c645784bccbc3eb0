#pragma once
// The file the prover writes a certificate to, as the prime list is written: beside its place,
// then put there in one rename once it is whole and on disk. Until then an earlier file there
// stays as it was, and after a failure nothing is left beside it.

#include "arithmetic/prime_list/prime_list_file.hpp"

#include <memory>
#include <string>

namespace zintrova::prover {

class CertificateFile {
  public:
    /// Finds the file's place and starts the file beside it. Refused at once, before any proof:
    /// something other than a regular file in its place (a folder, a device, a pipe), a
    /// read-only earlier file, a folder the caller may not write in. Where the name is a
    /// symbolic link of the caller's own or root's, the file is written where the links end and
    /// the links stay, as the list does.
    explicit CertificateFile(const std::string& path);
    CertificateFile(const CertificateFile&) = delete;
    CertificateFile& operator=(const CertificateFile&) = delete;
    ~CertificateFile();

    bool ok() const;
    /// Writes `text` beside the place.
    bool Write(const std::string& text);
    /// Puts what was written, flushed to disk, in the place.
    bool Commit();
    /// Why it failed, for the user: the file's name and the reason.
    std::string Reason() const;

  private:
    std::string path_;
    std::unique_ptr<PrimeListFile> file_;
    int error_ = 0; // where no file could even be started
};

} // namespace zintrova::prover
