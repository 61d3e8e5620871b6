// SPDX-License-Identifier: MIT
#pragma once

#include <cstdlib>
#include <memory>

// xcb hands its replies and events over to be freed with free(); this owns one.
struct XcbFree
{
    void operator()(void *p) const { std::free(p); }
};
template <typename T> using XcbReply = std::unique_ptr<T, XcbFree>;
