/*
 * Runs the backend inside the benchmark process for the lifetime of one object. The constructor
 * wipes a temporary directory, points a Config at it, then builds the services, router and server
 * in that order. It binds the server and starts listening on a worker thread, returning only once
 * the server reports it is running. The destructor stops the server, joins the thread and deletes
 * the directory. Members are declared so that services outlive the router and the router outlives
 * the server.
 */
#pragma once

// The backend application served in-process on a free loopback port, over a
// throw-away base directory.
#include <filesystem>
#include <memory>
#include <thread>

#include "app/application.h"
#include "app/http/server.h"

struct BenchApp {
  std::filesystem::path dir;
  std::unique_ptr<korvyn::Services> services;
  std::unique_ptr<korvyn::http::Router> router;
  std::unique_ptr<korvyn::http::HttpServer> server;
  std::thread thread;

  explicit BenchApp(const std::string& name) : dir(std::filesystem::temp_directory_path() / name) {
    std::filesystem::remove_all(dir);
    // Config has no field for the encryption secret, so it is put in the environment before any
    // service is built.
    setenv("ENCRYPTION_SECRET", "bench", 1);
    korvyn::Config c;
    c.BASE_DIR = dir;
    c.RESOURCE_DIR = KORVYN_RESOURCE_DIR;
    c.UPLOADS_DIR = dir / "uploads";
    c.BACKUPS_DIR = dir / "backups";
    c.DB_PATH = dir / "data" / "korvyn.db";
    c.SECRET_KEY = "bench";
    c.create_directories();
    services = std::make_unique<korvyn::Services>(c);
    router = korvyn::build_application(*services);
    server = std::make_unique<korvyn::http::HttpServer>(*router, false);
    // Port 0 lets the system choose a free port; port() reports the one chosen.
    server->bind(0);
    thread = std::thread([this] { server->listen(); });
    while (!server->is_running()) std::this_thread::yield();
  }
  ~BenchApp() {
    server->stop();
    thread.join();
    std::filesystem::remove_all(dir);
  }
  int port() const { return server->port(); }
};
