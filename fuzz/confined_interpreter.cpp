#include "confined_interpreter.h"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sanitizer/allocator_interface.h>
#include <sanitizer/common_interface_defs.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "builtins/registry.h"
#include "interp/engine.h"
#include "interp/failure.h"
#include "orderly.h"
#include "term/input.h"
#include "value/gc.h"
#include "value/names.h"
#include "value/output.h"
#include "value/scope.h"
#include "value/value.h"

namespace brix::fuzz {

using namespace value;

namespace {

// The budget of one program. A few thousand statements cover every seed
// program; the memory and time caps stop programs that double a string or
// loop over a huge list well before libFuzzer's own limits would call them
// a finding.
constexpr uint64_t statementBudget = 10000;
constexpr size_t memoryBudget = size_t(64) << 20;
constexpr auto timeBudget = std::chrono::seconds(2);

// The stack of the interpreter thread, and the part of it that BRIX nesting
// may use before the interpreter's depth check ends the run. The check
// raises its error as deep as the nesting went, and the address sanitizer
// does not clear the stack's poison marks when an exception unwinds from
// deeper than 64 MiB ("ASan is ignoring requested __asan_handle_no_return"),
// so the next program would meet false stack-use-after-scope and
// stack-buffer-overflow reports. Nesting therefore stops well before that;
// the rest of the stack is room for the deepest single step past the check.
constexpr size_t interpreterStackSize = size_t(256) << 20;
constexpr size_t checkedStackSize = size_t(64) << 20; // of which the check lets 48 MiB be used

[[noreturn]] void refuse(const std::string& why) {
    std::fprintf(stderr, "brix fuzz: cannot confine the interpreter: %s\n", why.c_str());
    std::fflush(stderr);
    std::_Exit(2);
}

std::string errnoText(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

// --- The scratch folder ---------------------------------------------------

std::string scratchPath;
struct stat scratchStatus;
struct stat realRootStatus;

void removeScratch() {
    std::error_code ignored;
    std::filesystem::remove_all(scratchPath, ignored);
}

void makeScratch() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/brix-fuzz-XXXXXX";
    if (!::mkdtemp(pattern.data()))
        refuse(errnoText("mkdtemp"));
    scratchPath = pattern;
    std::atexit(removeScratch);
    if (::stat(scratchPath.c_str(), &scratchStatus) != 0 || ::stat("/", &realRootStatus) != 0)
        refuse(errnoText("stat"));
}

bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

void writeProcFile(const char* path, const std::string& content) {
    int descriptor = ::open(path, O_WRONLY);
    if (descriptor < 0)
        refuse(errnoText(path));
    ssize_t written = ::write(descriptor, content.data(), content.size());
    ::close(descriptor);
    if (written != static_cast<ssize_t>(content.size()))
        refuse(errnoText(path));
}

// Without root, a user namespace (with a mount namespace, which it owns)
// grants the right to chroot. It must be entered while the process has one
// thread, so this runs before any thread starts.
void gainChrootRight() {
    if (::geteuid() == 0)
        return;
    uid_t uid = ::geteuid();
    gid_t gid = ::getegid();
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
        refuse(errnoText("unshare(CLONE_NEWUSER | CLONE_NEWNS)"));
    // The same ids inside as outside, so the corpus files libFuzzer writes
    // keep their owner.
    writeProcFile("/proc/self/setgroups", "deny");
    writeProcFile("/proc/self/uid_map", std::to_string(uid) + " " + std::to_string(uid) + " 1");
    writeProcFile("/proc/self/gid_map", std::to_string(gid) + " " + std::to_string(gid) + " 1");
}

// Confines the calling thread to the scratch folder; "" on success, else
// what failed.
std::string confineThisThread() {
    // A root and working directory of this thread's own: chroot below then
    // leaves the rest of the process where it was.
    if (::unshare(CLONE_FS) != 0)
        return errnoText("unshare(CLONE_FS)");
    if (::chroot(scratchPath.c_str()) != 0)
        return errnoText("chroot");
    if (::chdir("/") != 0)
        return errnoText("chdir");
    // Check the result rather than trust it: the root, its parent and the
    // working directory are all the scratch folder, and it is empty.
    struct stat root, parent, working;
    if (::stat("/", &root) != 0 || ::stat("/..", &parent) != 0 || ::stat(".", &working) != 0)
        return errnoText("stat");
    if (!sameFile(root, scratchStatus) || !sameFile(parent, scratchStatus) || !sameFile(working, scratchStatus))
        return "the thread's root is not the scratch folder";
    DIR* directory = ::opendir("/");
    if (!directory)
        return errnoText("opendir");
    bool empty = true;
    while (dirent* entry = ::readdir(directory))
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            empty = false;
    ::closedir(directory);
    if (!empty)
        return "the scratch folder is not empty";
    return std::string();
}

// Empties the scratch folder; runs on the confined thread, so "/" is it.
void clearScratch() {
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator("/", ignored))
        std::filesystem::remove_all(entry.path(), ignored);
    if (::chdir("/") != 0)
        std::abort(); // The root of the thread always exists.
}

// --- Standard input -------------------------------------------------------

// Keeps the pipe on descriptor 0 full of lines "1". Every write is one whole
// block of at most PIPE_BUF bytes, which a pipe passes on in one piece, so a
// program that starts reading afresh always starts at a line.
void* feedStandardInput(void* argument) {
    int descriptor = static_cast<int>(reinterpret_cast<intptr_t>(argument));
    std::string block;
    while (block.size() + 2 <= 4096)
        block += "1\n";
    // libFuzzer's timer signal can land on this thread while it waits on a
    // full pipe: the write is then interrupted, and the feeding goes on. Had
    // it stopped, a later program would wait for ever on an empty pipe.
    while (::write(descriptor, block.data(), block.size()) > 0 || errno == EINTR) {
    }
    return nullptr;
}

void startStandardInput() {
    int ends[2];
    if (::pipe(ends) != 0 || ::dup2(ends[0], STDIN_FILENO) < 0)
        refuse(errnoText("pipe"));
    ::close(ends[0]);
    pthread_t feeder;
    if (pthread_create(&feeder, nullptr, feedStandardInput, reinterpret_cast<void*>(static_cast<intptr_t>(ends[1]))) !=
        0)
        refuse("cannot start the standard input thread");
    pthread_detach(feeder);
}

// --- The budget of one program --------------------------------------------

// Set on the interpreter thread while a program runs; the allocation hook
// looks at nothing else.
thread_local bool watching = false;
size_t bytesAtStart = 0;
std::chrono::steady_clock::time_point deadline;
unsigned allocationsSinceCheck = 0;
bool budgetCut = false;

// Called by the sanitizer's allocator after every allocation. It must not
// allocate: it only reads the allocator's statistics and the clock, and
// shrinks the statement budget (two plain stores) when the program has spent
// its memory or its time, so that the engine ends it at the next statement.
void watchAllocation(const volatile void*, size_t size) {
    if (!watching || budgetCut)
        return;
    if (++allocationsSinceCheck < 64 && size < (size_t(1) << 20))
        return;
    allocationsSinceCheck = 0;
    if (__sanitizer_get_current_allocated_bytes() > bytesAtStart + memoryBudget ||
        std::chrono::steady_clock::now() > deadline) {
        budgetCut = true;
        interp::setStatementBudget(1);
    }
}

void watchRelease(const volatile void*) {}

// BRIX lets a one-token expression ask for any amount of memory at once
// ("ab" * 4000000000, or 0 : 2000000000). The real program then gets either
// the memory or std::bad_alloc, which ends it in order; under the sanitizers
// such a request is a fatal report, so a legitimate program would count as a
// finding. While a program runs, one allocation above this cap therefore
// fails with std::bad_alloc, and the run takes that as an orderly end. The
// decoders' own targets keep the sanitizers' strict rule, which is where a
// size read from malformed text would show.
constexpr size_t largestAllocation = size_t(16) << 20;
bool allocationRefused = false;

// --- The interpreter thread -----------------------------------------------

struct Handoff {
    std::mutex mutex;
    std::condition_variable changed;
    bool started = false;
    std::string failure;
    std::string* program = nullptr; // set by the fuzzer, cleared when done
};

// Never destroyed: the interpreter thread still waits on it while the
// process exits.
Handoff& handoff() {
    static Handoff* instance = new Handoff;
    return *instance;
}

// The builtins as registered, never destroyed for the same reason.
std::vector<std::pair<NameId, Value>>& registeredBuiltins() {
    static auto* instance = new std::vector<std::pair<NameId, Value>>;
    return *instance;
}

Value inertWindowBuiltin(Scope) { return Value(); }

void registerBuiltins() {
    builtins::RegisterBuiltins();
    for (const char* name : {"__initwin", "__closewin", "__getkey", "__setpixel", "__winupdate"}) {
        Ref<Value> inert = Value::create();
        inert->typeName = Tag::Cfunc;
        inert->rare().native = inertWindowBuiltin;
        globalbuiltins::add(intern(name), std::move(inert));
    }
    for (NameId name : globalbuiltins::names())
        registeredBuiltins().emplace_back(name, *globalbuiltins::find(name));
}

// A program may assign to a builtin's name or delete it, which changes the
// builtin's shared Value for the rest of the process.
void restoreBuiltins() {
    for (const auto& [name, registered] : registeredBuiltins())
        *globalbuiltins::find(name) = registered;
}

void runOne(std::string& program) {
    clearScratch();
    restoreBuiltins();
    term::restart();
    interp::setStatementBudget(statementBudget);
    budgetCut = false;
    allocationsSinceCheck = 0;
    bytesAtStart = __sanitizer_get_current_allocated_bytes();
    deadline = std::chrono::steady_clock::now() + timeBudget;
    watching = true;
    allocationRefused = false;
    {
        Text text{std::move(program)};
        runOrderly([&] {
            try {
                Scope scope;
                interp::run(interp::prepareProgram(text), &scope, nullptr);
            } catch (const std::bad_alloc&) {
                if (!allocationRefused)
                    throw;
            }
        });
    }
    watching = false;
    output::flush();
    // Objects whose methods point back at them are cycles; reclaiming them
    // now keeps the leak checker from counting them against the next input.
    CycleCollector::collect();
}

void* interpreterThread(void*) {
    std::string failure = confineThisThread();
    Handoff& shared = handoff();
    {
        std::lock_guard lock(shared.mutex);
        shared.started = true;
        shared.failure = failure;
    }
    shared.changed.notify_all();
    if (!failure.empty())
        return nullptr;
    auto* base = static_cast<const char*>(__builtin_frame_address(0));
    interp::setStackLimits(base, checkedStackSize);
    registerBuiltins();
    for (;;) {
        std::unique_lock lock(shared.mutex);
        shared.changed.wait(lock, [&] { return shared.program != nullptr; });
        std::string* program = shared.program;
        lock.unlock();
        runOne(*program);
        lock.lock();
        shared.program = nullptr;
        lock.unlock();
        shared.changed.notify_all();
    }
}

} // namespace

void startConfinedInterpreter() {
    // The window builtins are inert here, but nothing may open a window.
    ::setenv("BRIX_WINDOW", "headless", 1);
    // The sanitizer starts its symbolizer program on first use, from the
    // thread that needs it; from the confined thread no program can be
    // found. Symbolizing one address now starts it while every path works.
    char symbol[256];
    __sanitizer_symbolize_pc(reinterpret_cast<void*>(&startConfinedInterpreter), "%F", symbol, sizeof symbol);
    makeScratch();
    gainChrootRight();
    startStandardInput();
    if (!__sanitizer_install_malloc_and_free_hooks(watchAllocation, watchRelease))
        refuse("cannot install the allocation hooks");

    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_t thread;
    if (pthread_attr_setstacksize(&attributes, interpreterStackSize) != 0 ||
        pthread_create(&thread, &attributes, interpreterThread, nullptr) != 0)
        refuse("cannot start the interpreter thread");
    pthread_attr_destroy(&attributes);
    pthread_detach(thread);

    Handoff& shared = handoff();
    std::unique_lock lock(shared.mutex);
    shared.changed.wait(lock, [&] { return shared.started; });
    if (!shared.failure.empty())
        refuse(shared.failure);
    // Only the interpreter thread moved: libFuzzer's paths still work.
    struct stat root;
    if (::stat("/", &root) != 0 || !sameFile(root, realRootStatus))
        refuse("the chroot reached the whole process");
}

void runConfined(std::string program) {
    Handoff& shared = handoff();
    std::unique_lock lock(shared.mutex);
    shared.program = &program;
    shared.changed.notify_all();
    shared.changed.wait(lock, [&] { return shared.program == nullptr; });
}

} // namespace brix::fuzz

// The replacements of the global allocation functions that apply the cap of
// one allocation (see largestAllocation). Every form that plain delete may
// meet is replaced, so allocation and release always pair up; the aligned
// forms stay the sanitizer's own, in pairs too.
namespace {

void* allocate(std::size_t size) {
    if (brix::fuzz::watching && size > brix::fuzz::largestAllocation) {
        brix::fuzz::allocationRefused = true;
        throw std::bad_alloc();
    }
    void* memory = std::malloc(size == 0 ? 1 : size);
    if (!memory)
        throw std::bad_alloc();
    return memory;
}

void* allocateOrNull(std::size_t size) noexcept {
    try {
        return allocate(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

} // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocateOrNull(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return allocateOrNull(size); }
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete(void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete[](void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
