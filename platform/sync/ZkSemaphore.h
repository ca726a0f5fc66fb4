#pragma once
// Counting semaphore of the platform and its holder used by the catalogue rows.

struct ZkSemaphoreH;  // the platform semaphore

class ZkSemaphore {
public:
    explicit ZkSemaphore(int count);
    ~ZkSemaphore();
    ZkSemaphore(const ZkSemaphore&) = delete;
    ZkSemaphore& operator=(const ZkSemaphore&) = delete;

    void wait();
    void release(int n);

private:
    ZkSemaphoreH* m_sem;
};

class ZKSimpleDBSem {
public:
    explicit ZKSimpleDBSem(int count);
    ~ZKSimpleDBSem();
    ZKSimpleDBSem(const ZKSimpleDBSem&) = delete;
    ZKSimpleDBSem& operator=(const ZKSimpleDBSem&) = delete;

    void wait();
    // Releases by one whatever the argument says: the semaphore is used as a lock.
    void release(int = 1);

private:
    ZkSemaphore* m_sem;
};
