"""One `tarnwick automate` session driven line by line, as the kill tests play the game: a command
in, its one line of JSON out, and the session ended by SIGKILL or by a quit."""
import json
import signal
import subprocess


class Session:
    def __init__(self, binary, args, env):
        self.p = subprocess.Popen([binary, "automate"] + args, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                  stderr=subprocess.DEVNULL, text=True, env=env)

    def send(self, line):
        self.p.stdin.write(line + "\n")
        self.p.stdin.flush()
        answer = self.p.stdout.readline()
        if not answer:
            raise RuntimeError("automate ended on " + line)
        return json.loads(answer)

    def kill(self):
        self.p.send_signal(signal.SIGKILL)
        self.p.wait()

    def quit(self):
        """The session's exit status."""
        self.send("quit")
        self.p.stdin.close()
        return self.p.wait(timeout=30)
