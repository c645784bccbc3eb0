#include "arithmetic/proof/prover/certificate_file.hpp"

#include <cerrno>
#include <filesystem>

namespace zintrova::prover {

namespace {

// The list's own words speak of the list; these speak of the certificate's file.
std::string ErrorText(int error, const std::filesystem::path& folder) {
    switch (error) {
    case PrimeListFile::kFolderGone:
        return "the folder was moved or deleted while the certificate was written";
    case PrimeListFile::kReadOnly:
        return "the file is read-only, so the certificate may not replace it";
    case PrimeListFile::kInUse:
        return "another program has the file open, so the certificate may not replace it";
    case PrimeListFile::kDanglingLink:
        return "the file is a symbolic link to a file that does not exist";
    case PrimeListFile::kLinkLoop:
        return "the file is a symbolic link that leads round in a loop";
    case PrimeListFile::kForeignLink:
        return "the file is a symbolic link of another user's, so it is not followed";
    case PrimeListFile::kNotAFile:
        return "something other than a file is in its place (a device, a pipe), so it is not "
               "replaced";
    case PrimeListFile::kFolderInPlace:
    case EISDIR:
        return "a folder is in its place";
    case PrimeListFile::kFolderNotWritable:
        return "you may not write in the folder " + folder.string();
    default:
        return PrimeListFile::ErrorText(error);
    }
}

} // namespace

CertificateFile::CertificateFile(const std::string& path) : path_(path) {
    const std::filesystem::path given(path);
    const std::filesystem::path name = given.filename();
    // "cert/", "." and ".." name folders, which a file cannot replace.
    if (name.empty() || name == "." || name == "..") {
        error_ = EISDIR;
        return;
    }
    const std::filesystem::path folder = given.has_parent_path() ? given.parent_path() : ".";
    file_ = std::make_unique<PrimeListFile>(folder, name.string());
}

CertificateFile::~CertificateFile() = default;

bool CertificateFile::ok() const {
    return error_ == 0 && file_->ok();
}

bool CertificateFile::Write(const std::string& text) {
    return ok() && file_->Write(text.data(), text.size());
}

bool CertificateFile::Commit() {
    return ok() && file_->Commit();
}

std::string CertificateFile::Reason() const {
    const int error = error_ != 0 ? error_ : file_->error();
    const std::filesystem::path folder = file_ ? file_->path().parent_path() : "";
    return "cannot write the certificate to " + path_ + ": " + ErrorText(error, folder);
}

} // namespace zintrova::prover
