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

