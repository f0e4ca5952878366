// Ogg Vorbis in and out through libvorbisenc and the libvorbis/libogg it is built on: the
// one library this tool uses beside the platform.
#include <ogg/ogg.h>
#include <vorbis/codec.h>
#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cstring>

#include "tools/assets/assets.h"
#include "tools/assets/sound.h"

namespace assets {

namespace {

// A fixed stream serial number keeps the files the same from run to run.
constexpr int kSerial = 0x7e77a4a;

// Encoding state, set up from the top down: vd keeps a pointer to vi, and vb is tied to vd, so
// teardown goes the other way.
struct Encoder {
    vorbis_info vi;
    vorbis_comment vc;
    vorbis_dsp_state vd;
    vorbis_block vb;
    ogg_stream_state os;
};

// Header and body lie in separate memory that the stream reuses, so both are copied out before the
// next page is requested.
void appendPage(const ogg_page& og, std::string& out) {
    out.append(reinterpret_cast<const char*>(og.header), size_t(og.header_len));
    out.append(reinterpret_cast<const char*>(og.body), size_t(og.body_len));
}

// Must run before any audio is submitted, since takePacket counts on these three packets coming
// first, in this order.
void writeHeaders(Encoder& e, std::string& out) {
    ogg_packet id, comments, books;
    vorbis_analysis_headerout(&e.vd, &e.vc, &id, &comments, &books);
    ogg_stream_packetin(&e.os, &id);
    ogg_stream_packetin(&e.os, &comments);
    ogg_stream_packetin(&e.os, &books);
    ogg_page og;
    while (ogg_stream_flush(&e.os, &og)) appendPage(og, out);  // audio starts on a fresh page
}

// Moves every block the analysis has ready into pages.
void drain(Encoder& e, std::string& out) {
    ogg_packet op;
    ogg_page og;
    while (vorbis_analysis_blockout(&e.vd, &e.vb) == 1) {
        vorbis_analysis(&e.vb, nullptr);
        // With bitrate management the packets come from vorbis_bitrate_flushpacket, which is why
        // vorbis_analysis gets no packet to fill.
        vorbis_bitrate_addblock(&e.vb);
        while (vorbis_bitrate_flushpacket(&e.vd, &op)) {
            ogg_stream_packetin(&e.os, &op);
            while (ogg_stream_pageout(&e.os, &og)) appendPage(og, out);
        }
    }
}

}  // namespace

// Encodes mono samples; on failure returns false with `out` empty.
bool encodeVorbis(const std::vector<float>& samples, int rate, float quality, std::string& out) {
    out.clear();
    Encoder e;
    vorbis_info_init(&e.vi);
    if (vorbis_encode_init_vbr(&e.vi, 1, rate, quality) != 0) {
        // Only vi has been set up at this point, so nothing else is cleared.
        vorbis_info_clear(&e.vi);
        return false;
    }
    vorbis_comment_init(&e.vc);
    vorbis_comment_add_tag(&e.vc, "ENCODER", "tervana-assets");
    vorbis_analysis_init(&e.vd, &e.vi);
    vorbis_block_init(&e.vd, &e.vb);
    ogg_stream_init(&e.os, kSerial);
    writeHeaders(e, out);
    // Feeds pieces of at most 1024 samples and drains after each: 2500 samples go in as 1024, 1024
    // and 452.
    for (size_t at = 0; at < samples.size(); at += 1024) {
        int n = int(std::min<size_t>(1024, samples.size() - at));
        float** buffer = vorbis_analysis_buffer(&e.vd, n);
        std::memcpy(buffer[0], samples.data() + at, sizeof(float) * size_t(n));
        vorbis_analysis_wrote(&e.vd, n);
        drain(e, out);
    }
    vorbis_analysis_wrote(&e.vd, 0);  // marks the end of the stream
    drain(e, out);
    // pageout holds back a page that is not yet full, so the remainder is forced out here.
    ogg_page og;
    while (ogg_stream_flush(&e.os, &og)) appendPage(og, out);
    ogg_stream_clear(&e.os);
    vorbis_block_clear(&e.vb);
    vorbis_dsp_clear(&e.vd);
    vorbis_comment_clear(&e.vc);
    vorbis_info_clear(&e.vi);
    return true;
}

namespace {

struct Decoder {
    ogg_sync_state oy;
    ogg_stream_state os;
    vorbis_info vi;
    vorbis_comment vc;
    vorbis_dsp_state vd;
    vorbis_block vb;
    // These record which parts were initialised, so that decodeVorbis clears only those.
    bool streaming = false, synthesising = false;
    int headers = 0;
};

// Feeds one packet: the three headers first, then audio, whose samples join `samples`.
bool takePacket(Decoder& d, ogg_packet& op, std::vector<float>& samples) {
    if (d.headers < 3) {
        if (vorbis_synthesis_headerin(&d.vi, &d.vc, &op) != 0) return false;
        if (++d.headers == 3) {
            // The decoder can be built only when all three headers have filled vi.
            vorbis_synthesis_init(&d.vd, &d.vi);
            vorbis_block_init(&d.vd, &d.vb);
            d.synthesising = true;
        }
        return true;
    }
    // A packet that vorbis_synthesis rejects is passed over without failing the decode.
    if (vorbis_synthesis(&d.vb, &op) == 0) vorbis_synthesis_blockin(&d.vd, &d.vb);
    float** pcm;
    int n;
    while ((n = vorbis_synthesis_pcmout(&d.vd, &pcm)) > 0) {
        // Only the first channel is kept.
        samples.insert(samples.end(), pcm[0], pcm[0] + n);
        // Reports the samples as consumed; without this pcmout would return the same ones again
        // and the loop would not end.
        vorbis_synthesis_read(&d.vd, n);
    }
    return true;
}

bool takePages(Decoder& d, std::vector<float>& samples) {
    ogg_page og;
    ogg_packet op;
    while (ogg_sync_pageout(&d.oy, &og) == 1) {
        // The first page's serial number selects the stream; a page with another serial makes
        // pagein fail, and the decode with it.
        if (!d.streaming) ogg_stream_init(&d.os, ogg_page_serialno(&og));
        d.streaming = true;
        if (ogg_stream_pagein(&d.os, &og) != 0) return false;
        while (ogg_stream_packetout(&d.os, &op) == 1)
            if (!takePacket(d, op, samples)) return false;
    }
    // True once all three headers were read, even if no audio followed.
    return d.synthesising;
}

}  // namespace

bool decodeVorbis(const std::string& bytes, std::vector<float>& samples, int& rate) {
    samples.clear();
    Decoder d;
    ogg_sync_init(&d.oy);
    vorbis_info_init(&d.vi);
    vorbis_comment_init(&d.vc);
    // The whole input goes in at once, so a single takePages call sees every page.
    char* buffer = ogg_sync_buffer(&d.oy, long(bytes.size()));
    std::memcpy(buffer, bytes.data(), bytes.size());
    ogg_sync_wrote(&d.oy, long(bytes.size()));
    bool ok = takePages(d, samples);
    // Read before vorbis_info_clear wipes it.
    rate = int(d.vi.rate);
    if (d.synthesising) {
        vorbis_block_clear(&d.vb);
        vorbis_dsp_clear(&d.vd);
    }
    if (d.streaming) ogg_stream_clear(&d.os);
    vorbis_comment_clear(&d.vc);
    vorbis_info_clear(&d.vi);
    ogg_sync_clear(&d.oy);
    return ok;
}

}  // namespace assets
