#pragma once
// A temporary folder of real files, removed with everything in it at the end.
#include <string>

class DiskFolder {
public:
    DiskFolder();
    ~DiskFolder();
    DiskFolder(const DiskFolder&) = delete;
    DiskFolder& operator=(const DiskFolder&) = delete;

    const std::string& Path() const { return path_; }
    std::string PathOf(const std::string& name) const { return path_ + "/" + name; }
    // Writes the bytes as they are (make line ends CR LF yourself, or use Lines).
    void Write(const std::string& name, const std::string& bytes) const;
    // Joins the lines with CR LF after each.
    void WriteLines(const std::string& name, const std::string& lines) const;
    std::string Read(const std::string& name) const;
    bool Exists(const std::string& name) const;
    void MakeFolder(const std::string& name) const;
    void MakeFifo(const std::string& name) const;
    void Remove(const std::string& name) const;

private:
    std::string path_;
};

// "a\nb\n" -> "a\r\nb\r\n": test fixtures are written with LF and stored with CR LF.
std::string CrLf(const std::string& lines);

// A text of `count` lines "0001", "0002", ..., each filled with dots to the
// length and ended by CR LF.
std::string NumberedLines(int count, int length = 8);
