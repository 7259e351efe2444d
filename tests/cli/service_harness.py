"""A real games service on loopback for the command-line tests, over SQLite or a PostgreSQL
cluster started for the test; the programs a test starts are ended with it."""
import glob
import os
import re
import shutil
import subprocess
import sys
import time


class Service:
    def __init__(self, service_bin, pg_cluster, store_kind, tmp, fail):
        self.service_bin, self.pg_cluster, self.store_kind, self.tmp, self.fail = service_bin, pg_cluster, store_kind, tmp, fail
        self.procs = []
        self.pg_dir = os.path.join(tmp, "pg")
        self.log_path = os.path.join(tmp, "service.log")

    def start(self):
        """The service's address; exit 77 when the store cannot be had here."""
        if self.store_kind == "sqlite":
            where = "sqlite:" + os.path.join(self.tmp, "service.sqlite")
        else:
            if not glob.glob("/usr/lib/postgresql/*/bin/initdb"):
                print("no PostgreSQL server here")
                sys.exit(77)
            # As root the cluster runs as nobody, who must reach its folder.
            os.chmod(self.tmp, 0o755)
            r = subprocess.run(["bash", self.pg_cluster, "start", self.pg_dir], capture_output=True, text=True)
            if r.returncode != 0:
                self.fail("the PostgreSQL cluster did not start: " + r.stderr)
            where = open(os.path.join(self.pg_dir, "uri")).read().strip()
        log = open(self.log_path, "w+")
        p = subprocess.Popen([self.service_bin, "--listen", "127.0.0.1:0", "--store", where], stderr=log)
        self.procs.append(p)
        deadline = time.monotonic() + 30
        while time.monotonic() < deadline:
            log.seek(0)
            m = re.search(r"listening on (http://127\.0\.0\.1:\d+)", log.read())
            if m:
                return m.group(1)
            if p.poll() is not None:
                break
            time.sleep(0.05)
        log.seek(0)
        self.fail("the service did not listen: " + log.read())

    def cleanup(self):
        for p in self.procs:
            if p.poll() is None:
                p.terminate()
                try:
                    p.wait(timeout=20)
                except subprocess.TimeoutExpired:
                    p.kill()
        if self.store_kind == "postgresql":
            subprocess.run(["bash", self.pg_cluster, "stop", self.pg_dir], capture_output=True)
        shutil.rmtree(self.tmp, ignore_errors=True)
