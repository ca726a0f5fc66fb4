#pragma once
#include <new>
#include <stdexcept>
#include <string>

// Exception of the platform for a bad argument or a missing setting:
// the function that raised it, a message, the source file and line.
class ZkException : public std::exception {
public:
    ZkException(std::string function, std::string message, std::string file, int line)
        : m_function(std::move(function)), m_message(std::move(message)), m_file(std::move(file)), m_line(line) {}

    const std::string& getMessage() const { return m_message; }
    const std::string& getFunction() const { return m_function; }
    const std::string& getFile() const { return m_file; }
    int getLine() const { return m_line; }
    const char* what() const noexcept override { return m_message.c_str(); }

private:
    std::string m_function;
    std::string m_message;
    std::string m_file;
    int m_line;
};

#define ZK_THROW(message) throw ZkException(__func__, (message), __FILE__, __LINE__)

// Raised by the lock and semaphore wrappers when their platform object cannot be made.
class ZkOutOfMemory : public std::bad_alloc {
public:
    explicit ZkOutOfMemory(const char* text) : m_text(text) {}
    const char* what() const noexcept override { return m_text; }

private:
    const char* m_text;
};
