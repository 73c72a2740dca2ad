/*
 * Runs CbcEncryptor on a worker thread fed through a bounded queue, guarded by one mutex and one
 * condition variable that both the producer and the worker wait on. write() blocks while
 * max_queued chunks are waiting. finish() lets the worker drain the queue, pad and close the file.
 * abandon(), also called by the destructor, drops queued chunks and stops the worker without
 * padding. A worker failure is stored in error_ and rethrown by the next write() or by finish().
 */
#include "file_encryptor.h"

namespace korvyn {

PipelinedFileEncryptor::PipelinedFileEncryptor(const std::filesystem::path& path, const Bytes& key, const Bytes& iv,
                                               size_t max_queued)
    : out_(path, std::ios::binary | std::ios::trunc), encryptor_(key, iv), max_queued_(max_queued) {
  if (!out_) throw std::runtime_error("Cannot create " + path.string());
  // Started only after out_ and encryptor_ exist, since run() uses both.
  worker_ = std::thread([this] { run(); });
}

// After finish() the worker is already joined, so this only sets flags and clears the queue.
PipelinedFileEncryptor::~PipelinedFileEncryptor() { abandon(); }

void PipelinedFileEncryptor::write(std::string chunk) {
  std::unique_lock lock(mutex_);
  cv_.wait(lock, [&] { return queue_.size() < max_queued_ || error_; });
  if (error_) std::rethrow_exception(error_);
  queue_.push_back(std::move(chunk));
  // One condition variable serves both sides, so notify_all is needed to be sure the worker wakes
  // and not only another waiting writer.
  cv_.notify_all();
}

void PipelinedFileEncryptor::finish() {
  {
    std::lock_guard lock(mutex_);
    closing_ = true;
    cv_.notify_all();
  }
  stop_worker();
  // error_ is read without the lock; join orders the worker's last write to it before this read.
  if (error_) std::rethrow_exception(error_);
}

void PipelinedFileEncryptor::abandon() {
  {
    std::lock_guard lock(mutex_);
    abandoned_ = true;
    queue_.clear();
    cv_.notify_all();
  }
  stop_worker();
}

void PipelinedFileEncryptor::stop_worker() {
  if (worker_.joinable()) worker_.join();
}

void PipelinedFileEncryptor::run() {
  std::string cipher;
  try {
    for (;;) {
      std::string chunk;
      {
        std::unique_lock lock(mutex_);
        cv_.wait(lock, [&] { return !queue_.empty() || closing_ || abandoned_; });
        // Abandoning takes priority over queued chunks, leaving the file without its pad block.
        if (abandoned_) return;
        if (queue_.empty()) break;  // closing and drained
        chunk = std::move(queue_.front());
        queue_.pop_front();
        cv_.notify_all();
      }
      // The lock is released while encrypting and writing, so write() can queue the next chunk
      // meanwhile.
      cipher.clear();
      encryptor_.update(reinterpret_cast<const uint8_t*>(chunk.data()), chunk.size(), cipher);
      out_.write(cipher.data(), static_cast<std::streamsize>(cipher.size()));
      if (!out_) throw std::runtime_error("Cannot write the encrypted file");
    }
    cipher.clear();
    encryptor_.finish(cipher);
    out_.write(cipher.data(), static_cast<std::streamsize>(cipher.size()));
    out_.close();
    if (!out_) throw std::runtime_error("Cannot write the encrypted file");
  } catch (...) {
    std::lock_guard lock(mutex_);
    error_ = std::current_exception();
    cv_.notify_all();
  }
}

}  // namespace korvyn
