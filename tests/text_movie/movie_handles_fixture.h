// The movie handles' test fixture: the movie handle type registered, the log captured, a folder of the
// test's own (also the temporary folder), sound on the manual output, and helpers to open and run movies.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "engine/core/frame/library_init.h"
#include "engine/core/frame/library_state.h"
#include "engine/core/frame/system_functions.h"
#include "engine/core/frame/system_info.h"
#include "engine/core/memory/handle_manager.h"
#include "engine/core/memory/log.h"
#include "engine/sound/sound.h"
#include "engine/sound/sound_output_state.h"
#include "engine/sound/stream_sound.h"
#include "engine/text_movie/movie_record.h"
#include "engine/text_movie/movie_services.h"
#include "platform/com/class_registry.h"
#include "platform/dshow/dshow.h"
#include "platform/dsound/audio_output_override.h"
#include "platform/dsound/manual_audio.h"
#include "platform/kernel/clock.h"
#include "platform/kernel/debug_output.h"
#include "platform/kernel/path_mapping.h"
#include "tests/text_movie/movie_fixtures.h"

class MovieHandlesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        clockMode_ = GetClockMode();
        SetClockMode(ClockMode::kReal);
        char pattern[] = "/tmp/movie_handles_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder_ = pattern;
        // Temporary copies of movies go to a folder of the test's own.
        const char* temp = std::getenv("TMPDIR");
        savedTemp_ = temp ? temp : "";
        temp_ = folder_ + "/temp";
        std::filesystem::create_directory(temp_);
        setenv("TMPDIR", temp_.c_str(), 1);
        SetAudioOutputOverride("manual");
        LoadSystemLibraries();
        libraryState.run.quit = 0;
        SetDebugOutputCapture([this](const std::string& text) {
            std::lock_guard<std::mutex> guard(logLock_);
            log_ += text;
        });
        SetFileLogEnabled(1);
        SetLogFolder(("C:" + folder_).c_str());
        InitLogOutput();
        InitYuvToRgbTables();
        ASSERT_EQ(RegisterMovieHandleType(), 0);
    }
    void TearDown() override {
        EndMovieHandleType();
        if (soundStarted_) EndSound();
        SetAudioOutputOverride(nullptr);
        GetSystemInformation().processorCount = 0;
        SetComClassFailing(CLSID_FilterGraph, false);
        SetDebugOutputCapture(nullptr);
        SetLogFolder("");
        if (savedTemp_.empty())
            unsetenv("TMPDIR");
        else
            setenv("TMPDIR", savedTemp_.c_str(), 1);
        std::error_code ec;
        std::filesystem::remove_all(folder_, ec);
        SetClockMode(clockMode_);
    }
    void StartSound() {
        StartManualSound();
        soundStarted_ = true;
    }
    std::string Fixture(const char* name) { return MovieFixturePath(name); }
    std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) {
        std::ofstream(folder_ + "/" + name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return ToWindowsPath(folder_ + "/" + name);
    }
    std::string Log() {
        std::lock_guard<std::mutex> guard(logLock_);
        return log_;
    }
    bool Logged(const char* text) { return Log().find(text) != std::string::npos; }
    // Mixes `frames` output frames 10 ms at a time; after each step the stream sounds are refilled and
    // the movie updated, as a frame of the game does. The mixed stereo samples.
    std::vector<int16_t> Run(int movie, uint32_t frames) {
        TakeManualAudioFrames();
        for (uint32_t done = 0; done < frames; done += 441) {
            AdvanceManualAudioOutputs(std::min<uint32_t>(441, frames - done));
            UpdateAllStreamSounds();
            UpdateMovieFrame(movie);
        }
        return TakeManualAudioFrames();
    }
    int Open(const std::string& path, int* width = nullptr, int* height = nullptr) {
        const int32_t halfWidth = 1;
        return OpenMovie(&halfWidth, path.c_str(), width, height, 0, 0);
    }

    // The names in the temporary folder.
    std::vector<std::string> Temporaries() {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(temp_))
            names.push_back(entry.path().string());
        return names;
    }

    ClockMode clockMode_ = ClockMode::kReal;
    bool soundStarted_ = false;
    std::string folder_;
    std::string temp_;
    std::string savedTemp_;
    std::mutex logLock_;
    std::string log_;
};
