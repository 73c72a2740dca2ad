#pragma once

#include <condition_variable>
#include <deque>
#include <exception>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>

#include "encryption.h"

namespace korvyn {

// Encrypts a stream of plaintext chunks into a file on a worker thread, so
// that receiving the next chunk overlaps with encrypting the previous one
// (CBC encryption cannot be split across cores). At most `max_queued`
// chunks wait, which bounds the memory in use.
class PipelinedFileEncryptor {
 public:
  PipelinedFileEncryptor(const std::filesystem::path& path, const Bytes& key, const Bytes& iv, size_t max_queued = 8);
  ~PipelinedFileEncryptor();
  PipelinedFileEncryptor(const PipelinedFileEncryptor&) = delete;
  PipelinedFileEncryptor& operator=(const PipelinedFileEncryptor&) = delete;

  // Queues a chunk; waits while the queue is full. Rethrows a worker failure.
  void write(std::string chunk);
  // Pads, writes the last block, closes the file; rethrows a worker failure.
  void finish();
  // Stops the worker without finishing the file (the caller removes it).
  void abandon();

 private:
  void run();
  void stop_worker();

  std::ofstream out_;
  CbcEncryptor encryptor_;
  const size_t max_queued_;
  std::mutex mutex_;
  std::condition_variable cv_;
  std::deque<std::string> queue_;
  bool closing_ = false, abandoned_ = false;
  std::exception_ptr error_;
  std::thread worker_;
};

}  // namespace korvyn
