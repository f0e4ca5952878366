// Sound files made by the tests themselves, and the wait for what SDL's disk driver writes.
#pragma once

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>
#include <cstring>
#include <string>
#include <vector>

// Encodes one buffer per channel as an Ogg Vorbis stream (empty when libvorbisenc refuses the
// shape), for the tests that make their own sound files.
inline std::string encode(const std::vector<std::vector<float>>& channels, long sampleRate, int serial = 1,
                          float quality = 0.3f) {
    int n = int(channels.size());
    vorbis_info vi;
    vorbis_info_init(&vi);
    std::string out;
    if (vorbis_encode_init_vbr(&vi, n, sampleRate, quality) != 0) return out;
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_dsp_state vd;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block vb;
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, serial);
    ogg_page og;
    auto put = [&] { out.append(reinterpret_cast<char*>(og.header), size_t(og.header_len)).append(reinterpret_cast<char*>(og.body), size_t(og.body_len)); };
    ogg_packet id, comments, codes, op;
    vorbis_analysis_headerout(&vd, &vc, &id, &comments, &codes);
    for (ogg_packet* p : {&id, &comments, &codes}) ogg_stream_packetin(&os, p);
    while (ogg_stream_flush(&os, &og)) put();
    auto drain = [&] {
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            while (vorbis_bitrate_flushpacket(&vd, &op)) {
                ogg_stream_packetin(&os, &op);
                while (ogg_stream_pageout(&os, &og)) put();
            }
        }
    };
    size_t frames = channels[0].size();
    for (size_t done = 0; done < frames;) {
        int step = int(std::min<size_t>(4096, frames - done));
        float** buf = vorbis_analysis_buffer(&vd, step);
        for (int c = 0; c < n; ++c) std::memcpy(buf[c], channels[size_t(c)].data() + done, sizeof(float) * size_t(step));
        vorbis_analysis_wrote(&vd, step);
        done += size_t(step);
        drain();
    }
    vorbis_analysis_wrote(&vd, 0);
    drain();
    while (ogg_stream_flush(&os, &og)) put();
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return out;
}

// Waits (10 s at most) until the disk driver has written `more` bytes beyond `from`, where
// `from` is the capture's size when the wait was planned; a loaded machine writes slower
// than real time.
inline void waitForCapture(const std::string& file, uintmax_t from, uintmax_t more) {
    for (int i = 0; i < 1000; ++i) {
        std::error_code error;
        uintmax_t size = std::filesystem::file_size(file, error);
        if (!error && size >= from + more) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

inline uintmax_t captured(const std::string& file) {
    std::error_code error;
    uintmax_t size = std::filesystem::file_size(file, error);
    return error ? 0 : size;
}

