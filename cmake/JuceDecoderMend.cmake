# The framework's FLAC and MP3 decoders (JUCE 7.0.5) trust what a file says
# about itself, and an audio cue's file may come from anywhere.
#
# FLAC: the reader takes its channel count from the stream's header and then
# copies that many channels out of every decoded frame. A frame of fewer
# channels than the header claims (a damaged or crafted file: 8 claimed over
# frames of 2 or 6) hands it fewer channel pointers than it reads, so it reads
# through whatever lies beyond them, which is garbage on one machine and a
# crash on the next. The mend refuses such a frame: the decoder stops there,
# and the read that met it reports failure instead of success, so the file is
# taken for damaged (the program's header check reads its first frames before
# it accepts a file) and a cue already playing it ends at that frame.
set(kestrum_flac_frame_old [=[        static_cast<FlacReader*> (client_data)->useSamples (buffer, (int) frame->header.blocksize);
        return FlacNamespace::FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;]=])
set(kestrum_flac_frame_new [=[        auto* reader = static_cast<FlacReader*> (client_data);

        // A frame of another channel count than the stream's has fewer
        // channel buffers than the reader would copy: the file is damaged.
        if (frame->header.channels != reader->numChannels)
        {
            reader->ok = false;
            return FlacNamespace::FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
        }

        reader->useSamples (buffer, (int) frame->header.blocksize);
        return FlacNamespace::FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;]=])

# A read that met such a frame fails; the framework's own read reports success
# whatever the decoder did.
set(kestrum_flac_read_old [=[                             (size_t) remainingSamples.getLength() * sizeof (int));

        return true;
    }]=])
set(kestrum_flac_read_new [=[                             (size_t) remainingSamples.getLength() * sizeof (int));

        return ok;
    }]=])

kestrum_mend_juce_file(juce_audio_formats codecs/juce_FlacAudioFormat.cpp
    kestrum_flac_frame_old kestrum_flac_frame_new
    kestrum_flac_read_old kestrum_flac_read_new)

# MP3: intensity stereo takes the positions of the right channel's bands above
# its last coded one. The framework walks those bands from the first band past
# the last coded one and then gives the last band (21) the position of band
# 20. When the right channel is coded up to band 21 the walk starts at the end
# of the 576 values of a granule, and the last band's step reads and writes
# past the first channel's values into the second's and past the second's
# into whatever follows them (a crafted frame is enough, and a fuzzer finds
# one within a minute). The mend bounds the walk: such a frame is dropped as
# damaged, as a frame is whose samples cannot be read, and the decoder goes on
# with the next one.
set(kestrum_mp3_istereo_old [=[        void doIStereo (float xrBuffer[2][32][18], const int* scaleFactors,
                        int sampleRate, bool msStereo, int lsf) const noexcept
        {]=])
set(kestrum_mp3_istereo_new [=[        // False when the frame's bands would take the walk outside the granule.
        bool doIStereo (float xrBuffer[2][32][18], const int* scaleFactors,
                        int sampleRate, bool msStereo, int lsf) const noexcept
        {]=])
set(kestrum_mp3_long_old [=[            else
            {
                int index = bi.longIndex[maxBandl];

                for (uint32 sfb = maxBandl; sfb < 21; ++sfb)]=])
set(kestrum_mp3_long_new [=[            else
            {
                if (maxBandl > 21)
                    return false;

                int index = bi.longIndex[maxBandl];

                for (uint32 sfb = maxBandl; sfb < 21; ++sfb)]=])
set(kestrum_mp3_end_old [=[            }
        }

        int scfsi;]=])
set(kestrum_mp3_end_new [=[            }

            return true;
        }

        int scfsi;]=])
set(kestrum_mp3_call_old [=[                if (iStereo)
                    granule.doIStereo (hybridIn, scaleFactors[1], frame.sampleRateIndex, msStereo, frame.lsf);]=])
set(kestrum_mp3_call_new [=[                if (iStereo && ! granule.doIStereo (hybridIn, scaleFactors[1], frame.sampleRateIndex, msStereo, frame.lsf))
                    return;]=])

kestrum_mend_juce_file(juce_audio_formats codecs/juce_MP3AudioFormat.cpp
    kestrum_mp3_istereo_old kestrum_mp3_istereo_new
    kestrum_mp3_long_old kestrum_mp3_long_new
    kestrum_mp3_end_old kestrum_mp3_end_new
    kestrum_mp3_call_old kestrum_mp3_call_new)
