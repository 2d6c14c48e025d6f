#pragma once
// Splits a fuzz input into the request a parser compares with and the bytes "received".
#include <cstddef>
#include <cstdint>

struct FuzzInput
{
    const std::uint8_t* data;
    std::size_t size;

    // The next byte of the request part (0 when the input is used up).
    std::uint8_t Take()
    {
        if (size == 0)
            return 0;
        --size;
        return *data++;
    }
};
