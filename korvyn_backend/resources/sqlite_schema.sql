-- Korvyn vault schema. Runs at every start: it only creates what is missing
-- and never drops, replaces or empties anything.

CREATE TABLE IF NOT EXISTS Users (
    user_id INTEGER PRIMARY KEY AUTOINCREMENT,
    master_password_hash TEXT NOT NULL,
    salt TEXT NOT NULL,
    pin_hash TEXT,
    username TEXT NOT NULL UNIQUE,
    email TEXT NOT NULL UNIQUE,
    created_at TEXT NOT NULL DEFAULT (datetime('now')),
    -- consecutive wrong PINs; PIN sign-in stops at 5 until the master password is used
    failed_pin_attempts INTEGER NOT NULL DEFAULT 0
);

CREATE TABLE IF NOT EXISTS Passwords (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    user_id INTEGER NOT NULL REFERENCES Users(user_id),
    title TEXT NOT NULL,
    username_encrypted BLOB,
    password_encrypted BLOB,
    iv BLOB,
    url TEXT,
    tag TEXT,
    strength_score INTEGER NOT NULL DEFAULT 0,
    risk_flag INTEGER NOT NULL DEFAULT 0,
    created_at TEXT NOT NULL DEFAULT (datetime('now'))
);

CREATE TABLE IF NOT EXISTS Notes (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    user_id INTEGER NOT NULL REFERENCES Users(user_id),
    title TEXT NOT NULL,
    content_encrypted BLOB,
    iv BLOB,
    folder TEXT,
    updated_at TEXT NOT NULL DEFAULT (datetime('now')),
    created_at TEXT NOT NULL DEFAULT (datetime('now'))
);

CREATE TABLE IF NOT EXISTS Folders (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    user_id INTEGER NOT NULL REFERENCES Users(user_id),
    name TEXT NOT NULL,
    created_at TEXT NOT NULL DEFAULT (datetime('now')),
    UNIQUE (user_id, name)
);

CREATE TABLE IF NOT EXISTS Documents (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    user_id INTEGER NOT NULL REFERENCES Users(user_id),
    file_name TEXT NOT NULL,
    file_path_encrypted BLOB,
    file_size INTEGER,
    file_type TEXT,
    sensitivity_score TEXT,
    iv BLOB,
    category TEXT,
    uploaded_at TEXT NOT NULL DEFAULT (datetime('now'))
);

CREATE TABLE IF NOT EXISTS Backups (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    user_id INTEGER NOT NULL REFERENCES Users(user_id),
    backup_file_path TEXT NOT NULL,
    file_size INTEGER,
    created_at TEXT NOT NULL DEFAULT (datetime('now'))
);

CREATE INDEX IF NOT EXISTS idx_passwords_user_created ON Passwords (user_id, created_at);
CREATE INDEX IF NOT EXISTS idx_passwords_user_tag ON Passwords (user_id, tag);
CREATE INDEX IF NOT EXISTS idx_passwords_user_strength ON Passwords (user_id, strength_score);
CREATE INDEX IF NOT EXISTS idx_notes_user_updated ON Notes (user_id, updated_at);
CREATE INDEX IF NOT EXISTS idx_notes_user_folder ON Notes (user_id, folder);
CREATE INDEX IF NOT EXISTS idx_documents_user_uploaded ON Documents (user_id, uploaded_at);
CREATE INDEX IF NOT EXISTS idx_documents_user_category ON Documents (user_id, category);
CREATE INDEX IF NOT EXISTS idx_backups_user_created ON Backups (user_id, created_at);
-- Covering indexes for search: a name scan reads only the index.
CREATE INDEX IF NOT EXISTS idx_passwords_user_title ON Passwords (user_id, title, tag);
CREATE INDEX IF NOT EXISTS idx_notes_user_title ON Notes (user_id, title, folder);
CREATE INDEX IF NOT EXISTS idx_documents_user_name ON Documents (user_id, file_name, category, file_type);
