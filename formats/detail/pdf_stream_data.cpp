/*
 * Collects a stream's data from qpdf in a vector and cuts decoding short by throwing from the
 * pipeline. ReadStreamData then works out from qpdf's return value and the buffer's two flags
 * whether the data is complete, sufficient, too large or damaged.
 */
#include "formats/detail/pdf_stream_data.h"

#include <qpdf/Pipeline.hh>

#include <exception>

namespace pagimo::formats::detail {

namespace {

// Thrown by the pipeline to stop qpdf's decoding; qpdf catches it and reports failure,
// which the flags below tell apart from real damage.
struct StopDecoding : std::exception {};

class BoundedBuffer final : public Pipeline {
public:
    BoundedBuffer(std::vector<std::uint8_t>& out, std::uint64_t maxBytes, std::uint64_t enough)
        : Pipeline("bounded buffer", nullptr), m_out(out), m_max(maxBytes), m_enough(enough) {}

    void write(unsigned char const* data, size_t length) override {
        // Tested before the block is stored, so out never exceeds the limit: with a limit of 100
        // and 90 bytes held, 10 more fit, but a block of 20 is refused whole.
        if (m_out.size() + length > m_max) {
            m_tooLarge = true;
            throw StopDecoding();
        }
        m_out.insert(m_out.end(), data, data + length);
        // The block is already stored, so out may hold more than asked: with enough at 16 and
        // blocks of 10, it stops at 20.
        if (m_enough > 0 && m_out.size() >= m_enough) {
            m_enoughReached = true;
            throw StopDecoding();
        }
    }
    void finish() override {}

    bool tooLarge() const { return m_tooLarge; }
    bool enoughReached() const { return m_enoughReached; }

private:
    std::vector<std::uint8_t>& m_out;
    std::uint64_t m_max;
    std::uint64_t m_enough;
    bool m_tooLarge = false;
    bool m_enoughReached = false;
};

}  // namespace

StreamReadResult ReadStreamData(QPDFObjectHandle stream, qpdf_stream_decode_level_e level,
                                std::uint64_t maxBytes, std::vector<std::uint8_t>& out, std::uint64_t enough) {
    out.clear();
    StreamReadResult result;
    BoundedBuffer buffer(out, maxBytes, enough);
    bool attempted = false;
    bool ok = false;
    try {
        // No encoding flags are given and qpdf's warnings are suppressed, so failures show only in
        // the result.
        ok = stream.pipeStreamData(&buffer, &attempted, 0, level, true, false);
    } catch (const StopDecoding&) {
        ok = false;
    } catch (const std::exception&) {
        ok = false;
    }
    result.decoded = attempted;
    // A deliberate stop also leaves ok false, so the flags decide first. If neither applies, the
    // result stays Damaged and out may hold the bytes decoded before the failure.
    if (buffer.tooLarge()) {
        result.result = StreamRead::TooLarge;
    } else if (ok || buffer.enoughReached()) {
        result.result = StreamRead::Ok;
    }
    return result;
}

}  // namespace pagimo::formats::detail
