#pragma once
// Map blocks in a SQLite file (the world folder's map.sqlite): the table
// blocks(pos INTEGER PRIMARY KEY, data BLOB), keyed by block_key(), data as serialize_block(), and
// players(name TEXT PRIMARY KEY, data TEXT), the player records, and meta(key TEXT PRIMARY KEY,
// value BLOB), the named records of save points.
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "engine/map/storage.h"

struct sqlite3;
struct sqlite3_stmt;

namespace engine {

class SqliteStorage : public MapStorage {
  struct Key {
    explicit Key() = default;
  };

 public:
  explicit SqliteStorage(Key) {}  // use open()
  struct Options {
    // Only reads (a backup on read-only media can be checked): nothing is created, a missing
    // table of ours reads as empty, and every write fails.
    bool read_only = false;
    // The file belongs to a world that existed before: an empty (0-byte) file there is damage,
    // not a new map.
    bool existing_world = false;
  };
  // Opens the file, creating it (and the tables) when it is new: a new file is made whole beside
  // it and then linked into place, so no empty or half-made map is ever left behind. Nothing when the file is not a
  // SQLite database, holds a different layout (or triggers or views, which would change what a
  // write does), cannot be written, or another process has it open; `error` then names the file
  // and the reason, and the file is left as it was.
  // The file stays locked against other processes while this object lives.
  static std::unique_ptr<SqliteStorage> open(const std::string& path, std::string* error) {
    return open(path, Options(), error);
  }
  static std::unique_ptr<SqliteStorage> open(const std::string& path, const Options& opt, std::string* error);

  std::optional<std::string> load(Pos bpos) override;
  // Runs of neighbouring keys go as one range query each, all under one hold of the lock: the
  // workers of a parallel run read a chunk's surroundings at once and would queue per block.
  void load_many(const std::vector<Pos>& want, BlockBatch& found, std::vector<Pos>& absent) override;
  bool save(const BlockBatch& batch) override;
  std::vector<Pos> list() override;
  using MapStorage::save_point;
  bool save_point(const BlockBatch& blocks, const PlayerRecords& players, const MetaRecords& meta) override;
  std::optional<std::string> load_player(const std::string& name, std::string* error) override;
  std::optional<std::string> load_meta(const std::string& key, std::string* error) override;
  // Under one hold of the lock, so that a worker asking for many waits for the writer once.
  void load_meta_many(const std::vector<std::string>& keys, std::vector<std::optional<std::string>>& out,
                      std::vector<std::string>& errors) override;
  uint64_t read_errors() const override { return read_errors_; }

  // SQLite's own check of the file: "ok", or what it found.
  std::vector<std::string> integrity_check();
  // The player names stored.
  std::vector<std::string> list_players() override;
  // Every stored block key, including keys outside the range block_key() makes (damage: they
  // would alias onto another block); list() leaves those out.
  std::vector<int64_t> list_keys();
  std::optional<std::string> load_key(int64_t key);

  // A block row set aside by `check --repair`, in the table damaged_blocks(pos INTEGER, data BLOB,
  // reason TEXT, time INTEGER): out of the blocks table, so that its chunk counts as stored in
  // part and the block is generated again, the bytes kept for whoever can read them.
  struct SetAside {
    int64_t key = 0;
    std::string data;
    std::string reason;
    int64_t time = 0;  // seconds since 1970
  };
  // Moves the rows (each by key, with the bytes it holds now) in one transaction.
  bool set_aside(const std::vector<SetAside>& rows);
  std::vector<SetAside> list_set_aside();

  // The last failure, for messages; empty when none.
  const std::string& last_error() const { return last_error_; }

 private:
  struct Closer {
    void operator()(sqlite3* db) const;
    void operator()(sqlite3_stmt* st) const;
  };
  using Db = std::unique_ptr<sqlite3, Closer>;
  using Stmt = std::unique_ptr<sqlite3_stmt, Closer>;

  bool check_layout(bool read_only, std::string* why);
  bool check_table(const char* table, const std::vector<std::string>& cols, std::string* why);
  static bool create_new(const std::string& path, std::string* error);
  bool write(const BlockBatch& blocks, const PlayerRecords& players, const MetaRecords& meta);
  Stmt prepare(const char* sql);
  bool exec(const char* sql);  // fixed statements only: nothing from outside goes into SQL text
  bool transaction(const std::function<bool()>& body);
  void fail(const std::string& what);
  // A block row by key; an error names the block by position, or (a key outside the range) by key.
  std::optional<std::string> load_row(int64_t key, bool by_position);
  std::string reason() const;  // the last SQLite error in words

  std::string path_;
  Db db_;  // declared before the statements, so they are finalized first
  Stmt load_, load_range_, save_, list_, load_player_, save_player_, load_meta_, save_meta_, erase_meta_;
  std::recursive_mutex mutex_;  // every use of the connection
  std::mutex write_mutex_;      // one save point at a time, held across its transaction
  // Reads waiting for mutex_: a save point lets them go first between its statements, as it
  // would otherwise take the lock back at once, statement after statement.
  std::atomic<int> readers_waiting_ = 0;
  struct ReadLock {
    explicit ReadLock(SqliteStorage& s) : s_(s) {
      ++s_.readers_waiting_;
      s_.mutex_.lock();
      --s_.readers_waiting_;
    }
    ~ReadLock() { s_.mutex_.unlock(); }
    ReadLock(const ReadLock&) = delete;
    ReadLock& operator=(const ReadLock&) = delete;
    SqliteStorage& s_;
  };
  std::atomic<uint64_t> read_errors_ = 0;
  bool read_only_ = false;
  bool has_players_ = false, has_meta_ = false;  // false only in a read-only map from before them
  std::string last_error_;
};

// `existing_world`: the folder held a world before (see Options).
std::unique_ptr<MapStorage> open_sqlite_storage(const std::string& path, std::string* error,
                                                bool existing_world = false);

}  // namespace engine
