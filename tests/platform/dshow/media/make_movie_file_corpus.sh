#!/usr/bin/env bash
# Makes the seeds of the movie-file fuzz target from the movie-file fixtures
# (tests/text_movie/fixtures/make_movie_file_fixtures.sh) with ffmpeg: the clips and the picture as they
# are, the files whose time stamps jump (two clips joined end to end, a stamp moved 20 hours ahead, every
# stamp moved, two transport streams with sound joined, two Ogg links chained, an Ogg page's granule
# position thousands of years out, one-frame clips joined), the numbered clips of every container (AVI,
# WebM, Matroska, ASF, MP4, FLV, a transport stream, H.264, H.265 and MPEG-2 elementary streams,
# variable frame rates in Matroska, Theora and MP4) and the damaged ones (an Ogg last granule position 2^63-1, Ogg granule
# positions lost, picture stamps stepping back and forth), the numbered clips whose headers tell far more
# than they hold (MP4 durations and time scale, Matroska and FLV durations, an MP3 Info frame count, an AVI
# stream length, an MP4 and a Matroska file cut short), whose stamps jump (an MP4 composition offset,
# Matroska block and cluster times, FLV tag stamps, program-stream stamps all alike, AVI rates and scales,
# an MP4 edit list of 200 huge edits), whose first stamps are out of line, whose AVI chunks time them (empty
# chunks, PCM sound, 15 fps, sound in 1-s chunks) and those not damaged (intra refresh in MP4 and a
# transport stream, a picture held 30 s, pictures pausing while their sound goes on, B-pictures decoded
# after a reference seconds on in MP4 and Matroska, intra refresh at 64x48 whose stated refresh is short
# in MP4 and a transport stream), the sound clips
# remuxed (MPEG-4 with sound in Matroska, the MP4 with its index first), and damaged copies: the program
# stream and the front-indexed MP4 cut short, the program stream with bytes of every packet changed. Inputs
# a fuzzer run found are kept beside them (huge_picture.mpg: a program stream whose sequence header
# promises a picture of 16 million pixels, once a timeout). The numbered clips whose track headers are
# damaged (an MP4 sound track's time scale 0 or 1, picture durations all 0 in QuickTime and MP4), whose Ogg
# granule positions are all 0 (and the legal one whose first sound they cut), a transport stream a fifth of
# whose packets are lost, and Matroska times damaged (a picture 1000 s on, WebM block times at the ends of
# their 16 bits, a cluster 2^40 ms or an hour on, picture blocks' times swapped in pairs) are seeds too.
# Run from the repository root:
#   tests/platform/dshow/media/make_movie_file_corpus.sh
set -euo pipefail
fixtures=tests/text_movie/fixtures
out=tests/platform/dshow/media/movie_file_fuzz_corpus
mkdir -p "$out"
cp "$fixtures"/clip.mpg "$fixtures"/clip_sound.mpg "$fixtures"/clip.mp4 "$fixtures"/clip_sound.mp4 \
  "$fixtures"/still.png "$fixtures"/joined_clips.mpg "$fixtures"/damaged_stamp.mpg "$fixtures"/jumping_stamps.mpg \
  "$fixtures"/joined_sound.ts "$fixtures"/chained.ogv "$fixtures"/huge_granule.ogv "$fixtures"/one_frame_clips.mpg \
  "$fixtures"/bframes.avi "$fixtures"/sound_first.webm "$fixtures"/wmv2.wmv "$fixtures"/open_gop.mp4 \
  "$fixtures"/open_gop.h264 "$fixtures"/open_gop.hevc "$fixtures"/opus_first.mkv "$fixtures"/bframes.m2v "$fixtures"/h264_aac.flv "$fixtures"/open_gop.ts \
  "$fixtures"/variable_rate.mkv "$fixtures"/still_scenes.ogv "$fixtures"/gap_before_last.mp4 \
  "$fixtures"/theora_vorbis.ogv "$fixtures"/last_granule.ogv "$fixtures"/lost_granules.ogv "$fixtures"/back_and_forth.mpg \
  "$fixtures"/long_header.mp4 "$fixtures"/long_timescale.mp4 "$fixtures"/long_duration.mkv "$fixtures"/long_metadata.flv \
  "$fixtures"/long_xing.mp3 "$fixtures"/long_strh.avi "$fixtures"/cut_short.mp4 "$fixtures"/cut_short.mkv \
  "$fixtures"/damaged_pts.mp4 "$fixtures"/damaged_pts.mkv "$fixtures"/damaged_sound.mkv "$fixtures"/jump_and_back.mkv \
  "$fixtures"/alternating.webm "$fixtures"/back_2s.mkv "$fixtures"/damaged_stamps.flv "$fixtures"/forward_jump.flv \
  "$fixtures"/zero_stamps.flv "$fixtures"/backward.flv "$fixtures"/equal_stamps.mpg "$fixtures"/huge_rate.avi \
  "$fixtures"/huge_scale.avi "$fixtures"/edit_list.mp4 "$fixtures"/first_stamp_ahead.mpg "$fixtures"/first_stamp_back.mpg \
  "$fixtures"/first_granule.ogv "$fixtures"/back_and_forth_3s.mpg "$fixtures"/empty_chunks.avi "$fixtures"/drops_pcm.avi \
  "$fixtures"/fifteen_fps.avi "$fixtures"/long_chunks.avi "$fixtures"/intra_refresh.mp4 "$fixtures"/intra_refresh.ts \
  "$fixtures"/slideshow.mp4 "$fixtures"/picture_pause.mkv \
  "$out/"
cp "$fixtures"/bframe_stills.mp4 "$fixtures"/bframe_stills.mkv "$fixtures"/intra_refresh_64x48.mp4 \
  "$fixtures"/intra_refresh_64x48.ts "$out/"
# AVIs whose own index tells empty chunks after the last picture (idx1 and OpenDML), whose dropped frames
# lie just before key pictures, without an index, and cut short.
cp "$fixtures"/trailing_empty.avi "$fixtures"/trailing_empty_odml.avi "$fixtures"/drops_before_keys.avi \
  "$fixtures"/no_index.avi "$fixtures"/cut_short.avi "$out/"
# Numbered clips with a damaged track header, Ogg granule positions, transport stream packets or Matroska
# times, and the legal Ogg clip whose granule positions cut its sound.
cp "$fixtures"/sound_scale_0.mp4 "$fixtures"/sound_scale_1.mp4 "$fixtures"/zero_durations.mov \
  "$fixtures"/zero_durations.mp4 "$fixtures"/zero_granules.ogv "$fixtures"/start_trim.ogv "$fixtures"/dropped_packets.ts \
  "$fixtures"/pts_1000s.mkv "$fixtures"/block_ends.webm "$fixtures"/cluster_far.mkv "$fixtures"/cluster_hour.mkv \
  "$fixtures"/swapped_blocks.mkv "$out/"
run() { ffmpeg -hide_banner -loglevel error -y "$@"; }
run -i "$fixtures/clip_sound.mp4" -c copy -fflags +bitexact -map_metadata -1 "$out/clip_sound.mkv"
run -i "$fixtures/clip_sound.mp4" -c copy -movflags +faststart -fflags +bitexact -map_metadata -1 \
  "$out/front_index.mp4"
head -c 1500 "$out/front_index.mp4" > "$out/front_index_cut.mp4"
head -c 1200 "$fixtures/clip_sound.mpg" > "$out/clip_sound_cut.mpg"
python3 - "$fixtures/clip_sound.mpg" "$out/clip_sound_damaged.mpg" <<'PY'
import sys
data = bytearray(open(sys.argv[1], "rb").read())
for offset in range(40, len(data), 128):
    data[offset] ^= 0xA5
open(sys.argv[2], "wb").write(data)
PY
