// A call from one subsystem into another, answered at the composition root (app/). An empty seam
// does nothing, and one that answers a value gives its type's zero value while it is empty, so
// each subsystem runs and is tested on its own.
//
// A seam has one answer, given by assignment or answer(); a second answer is refused, so the
// order in which the subsystems are connected can never drop one. A seam that several
// subsystems contribute to (the return to idle, the minimise) is extended instead: each extend()
// appends, and the seam runs its parts in the order they were added. A test stands in for an
// answer with replace(); a subsystem's own answer then takes the stand-in's place, and an
// extension runs after it.
//
// A seam knows its name once NameSeams() has given it the one its record lists it by, so that
// the error of a second answer says which seam it was.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

namespace pexadu {

// A seam answered twice, or answered by assignment and extended as well; the message names the
// seam when it has a name.
struct SeamAlreadyAnswered : std::logic_error {
    using std::logic_error::logic_error;
};

template <typename Signature>
class Seam;

template <typename R, typename... Args>
class Seam<R(Args...)> {
public:
    using Function = std::function<R(Args...)>;

    R operator()(Args... args) const
    {
        if (calls_) ++*calls_;
        if constexpr (std::is_void_v<R>) {
            for (const Function& part : parts_) part(args...);
        } else {
            if (parts_.empty()) return R{};
            return parts_.front()(std::forward<Args>(args)...);
        }
    }

    Seam& operator=(Function f)
    {
        answer(std::move(f));
        return *this;
    }

    void answer(Function f)
    {
        if (!parts_.empty() && !standIn_) refuse("is answered twice");
        parts_.clear();
        standIn_ = false;
        if (f) parts_.push_back(std::move(f));
    }

    // Appends a part; only a seam without a result can have several.
    void extend(Function f)
        requires std::is_void_v<R>
    {
        if (!parts_.empty() && !extended_ && !standIn_)
            refuse("answered by assignment is extended");
        if (!f) return;
        parts_.push_back(std::move(f));
        extended_ = true;
        standIn_ = false;
    }

    // A test's stand-in, the seam's only part from now on (none when f is empty).
    void replace(Function f)
    {
        withdraw();
        if (f) {
            parts_.push_back(std::move(f));
            standIn_ = true;
        }
    }

    // The answerer is gone (a window destroyed): the seam is empty again.
    void withdraw()
    {
        parts_.clear();
        extended_ = false;
        standIn_ = false;
    }

    // Each call adds one to `calls` from now on (nothing when null), answered or not.
    void countCallsIn(std::uint64_t* calls) { calls_ = calls; }

    explicit operator bool() const { return !parts_.empty(); }
    std::size_t parts() const { return parts_.size(); }

    // The record's path ("core.table") and the seam's name in it ("minimise"); both are string
    // literals, which outlive every seam.
    void nameAs(const char* record, const char* name)
    {
        record_ = record;
        name_ = name;
    }

private:
    // Written into a buffer, not built as a std::string: this header is in nearly every object,
    // and string code here would be emitted into each one, where the linker may pick it up from
    // an object of a library that drags in that library's other objects.
    [[noreturn]] void refuse(const char* what) const
    {
        char message[256];
        if (name_)
            std::snprintf(message, sizeof message, "the seam %s.%s %s", record_, name_, what);
        else
            std::snprintf(message, sizeof message, "a seam %s", what);
        throw SeamAlreadyAnswered(message);
    }

    std::vector<Function> parts_;
    bool extended_ = false;  // the parts are extensions, and more may follow
    bool standIn_ = false;   // the one part is a test's, which an answer replaces
    std::uint64_t* calls_ = nullptr;
    const char* record_ = "";
    const char* name_ = nullptr;
};

// Gives every seam of a record the name its forEachSeam lists it by, under the record's path.
template <typename Record>
void NameSeams(const char* recordPath, Record& record)
{
    record.forEachSeam([recordPath](const char* name, auto& seam) { seam.nameAs(recordPath, name); });
}

}  // namespace pexadu
