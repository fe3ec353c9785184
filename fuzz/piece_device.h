// A device that hands out a text at most `piece` bytes per read, as a pipe
// or a slow disk may: the readers over devices must give what the parsers
// give for the whole text, wherever the pieces split it.
#pragma once

#include <QIODevice>

#include <algorithm>
#include <cstring>
#include <string_view>

namespace fuzz_support {

class piece_device : public QIODevice
{
public:
    piece_device(std::string_view text, qint64 piece) : text_(text), piece_(piece)
    {
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char *data, qint64 max) override
    {
        const qint64 n = std::min({max, piece_, qint64(text_.size() - at_)});
        std::memcpy(data, text_.data() + at_, std::size_t(n));
        at_ += std::size_t(n);
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    std::string_view text_;
    qint64 piece_;
    std::size_t at_ = 0;
};

} // namespace fuzz_support
