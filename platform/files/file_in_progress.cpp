#include "platform/files/file_in_progress.h"
#include "platform/files/utf8_path.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <set>
#include <utility>

#include "platform/files/file.h"

namespace {

// The temporaries being written. Once they are removed for good the lock stays held, so that
// no temporary is made after; the program is ending then.
struct Temporaries {
    std::mutex lock;
    std::set<std::string> names;
    std::once_flag removed;
    unsigned long long made = 0;  // under the lock: sets apart the names this run makes
};

Temporaries temporaries;

// ".NAME.PID-N.part" beside NAME: hidden where a leading dot hides, and of this run only.
std::string temporary_name_for(const std::filesystem::path& target, unsigned long long number) {
    const std::string unique =
        std::to_string(system_process_id()) + "-" + std::to_string(number) + ".part";
    return name_of_path(target.parent_path() /
                        path_of_name("." + name_of_path(target.filename()) + "." + unique));
}

struct Temporary {
    std::string name;
    SystemFile file = no_system_file;
};

// Made and noted at once under the lock, so that a request to stop finds every temporary there
// is. A name taken already, by a leftover of a run that could not remove it, is passed over.
Result<Temporary> make_temporary(const std::string& target) {
    const std::lock_guard held(temporaries.lock);
    for (;;) {
        std::string name = temporary_name_for(path_of_name(target), temporaries.made++);
        Result<std::optional<SystemFile>> file = system_create_new(name);
        RETURN_IF_FAILED(file);
        if (*file) {
            temporaries.names.insert(name);
            return Temporary{std::move(name), **file};
        }
    }
}

void drop_temporary(const std::string& name) {
    const std::lock_guard held(temporaries.lock);
    temporaries.names.erase(name);
}

// Why the name cannot be written: nothing for a regular file or nothing yet, the system's
// words for a directory, "not a regular file" for anything else, also where a link leads, and
// why the system keeps no file under such a name.
const char* kind_refusal(const std::string& file_name) {
    if (const char* refusal = system_refused_name(file_name)) {
        return refusal;
    }
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::file_type kind = fs::status(path_of_name(file_name), error).type();
    if (kind == fs::file_type::regular || kind == fs::file_type::not_found ||
        kind == fs::file_type::none) {
        return nullptr;
    }
    return kind == fs::file_type::directory ? std::strerror(EISDIR) : "not a regular file";
}

}  // namespace

FileInProgress::FileInProgress(std::string file_name) : file_name_(std::move(file_name)) {
    if (const char* refusal = kind_refusal(file_name_)) {
        status_ = Failure{"write", file_name_, refusal};
        return;
    }
    const std::string target = file_name_leads_to(file_name_);
    Result<Temporary> temporary = make_temporary(target);
    if (!temporary) {
        status_ = failure_of(temporary.failure());
        return;
    }
    temporary_name_ = std::move(temporary->name);
    file_ = temporary->file;
    // From the start, so that not even the unfinished bytes show to more users than the file's.
    if (Result<> ready = system_take_place_of(file_, target); !ready) {
        status_ = failure_of(ready.failure());
        abandon();
    }
}

FileInProgress::~FileInProgress() {
    abandon();
}

Failure FileInProgress::failure_of(const Failure& system_failure) const {
    return {"write", file_name_, system_failure.reason};
}

void FileInProgress::abandon() {
    if (file_ != no_system_file) {
        (void)system_close(std::exchange(file_, no_system_file));
        system_remove(temporary_name_);
    }
    if (!temporary_name_.empty()) {
        drop_temporary(std::exchange(temporary_name_, std::string()));
    }
}

Result<> FileInProgress::write(std::span<const unsigned char> bytes) {
    if (Result<> written = system_write_at(file_, written_, bytes.data(), bytes.size()); !written) {
        return failure_of(written.failure());
    }
    written_ += bytes.size();
    return {};
}

Result<> FileInProgress::finish() {
    Result<> finished = system_close(std::exchange(file_, no_system_file));
    if (finished) {
        finished = system_replace(temporary_name_, file_name_leads_to(file_name_));
    }
    if (!finished) {
        finished = failure_of(finished.failure());
        system_remove(temporary_name_);
    }
    abandon();
    return finished;
}

Result<> write_whole_file(const std::string& file_name, std::span<const unsigned char> bytes) {
    FileInProgress file(file_name);
    RETURN_IF_FAILED(file.status());
    RETURN_IF_FAILED(file.write(bytes));
    return file.finish();
}

void remove_temporaries_for_good() {
    std::call_once(temporaries.removed, [] {
        temporaries.lock.lock();
        for (const std::string& name : temporaries.names) {
            system_remove(name);
        }
    });
}
