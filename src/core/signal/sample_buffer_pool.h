// Memory for the synthesizer's component and partial-sum buffers (each one
// period of doubles), carved from one reservation made once.
//
// The first write to memory the process has never touched costs a page fault
// per 4 KB page: on a virtual machine about 0.85 ms for one buffer, more than
// the arithmetic of an edit. The pool asks for huge pages where the system
// offers them (one fault per 2 MB) and touches the buffers an edit may need
// ahead of time, when the caller has nothing else to do, so that an edit
// finds its memory ready.
#pragma once

#include <cstddef>
#include <vector>

namespace tonara {

class sample_buffer_pool {
public:
    // capacity buffers of sample_count doubles are reserved; more are served
    // from the heap, as before.
    explicit sample_buffer_pool(std::size_t capacity);
    ~sample_buffer_pool();
    sample_buffer_pool(const sample_buffer_pool &) = delete;
    sample_buffer_pool &operator=(const sample_buffer_pool &) = delete;

    double *take();
    void give_back(double *buffer);

    // Makes sure that the next `count` takes find memory already touched.
    void touch_ahead(std::size_t count);

    std::size_t touched_buffers() const { return touched_; }

private:
    bool owns(const double *buffer) const;

    void *mapping_ = nullptr; // the whole reservation, as the system gave it
    std::size_t bytes_ = 0;
    double *base_ = nullptr;  // capacity_ buffers inside it, or null when reserving failed
    std::size_t capacity_ = 0;
    std::size_t handed_out_ = 0; // buffers [0, handed_out_) have been taken at least once
    std::size_t touched_ = 0;    // buffers [0, touched_) have had their pages touched
    std::vector<double *> free_; // returned buffers, taken again first
};

} // namespace tonara
