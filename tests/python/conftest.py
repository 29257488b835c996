"""Fixtures: a kor3d-sim process on a free port of 127.0.0.1 and the simulated scene."""

import os
import re
import signal
import subprocess
import time

import numpy as np
import pytest


def _program(variable):
    path = os.environ.get(variable)
    if not path or not os.path.exists(path):
        pytest.fail(f"{variable} must name the built program (CTest sets it)")
    return path


class Simulator:
    def __init__(self, *flags):
        self.process = subprocess.Popen(
            [_program("KOR3D_SIM"), "--host", "127.0.0.1", "--port", "0", "--no-announce", *flags],
            stdout=subprocess.PIPE,
            stderr=subprocess.DEVNULL,
            text=True,
        )
        line = self.process.stdout.readline()
        match = re.match(r"kor3d-sim: listening on 127\.0\.0\.1:(\d+)", line)
        if not match:
            self.stop()
            pytest.fail(f"kor3d-sim did not start: {line!r}")
        self.port = int(match.group(1))
        self.address = f"127.0.0.1:{self.port}"

    def stop(self):
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()


@pytest.fixture
def simulator():
    """A simulated camera streaming as fast as it is read."""
    sim = Simulator("--fps", "0")
    yield sim
    sim.stop()


@pytest.fixture
def start_simulator():
    started = []

    def start(*flags):
        sim = Simulator(*flags)
        started.append(sim)
        return sim

    yield start
    for sim in started:
        sim.stop()


@pytest.fixture(scope="session")
def scene(tmp_path_factory):
    """The scene's 32 motion steps: array (32, 2, 480, 640) of distance and amplitude images."""
    path = tmp_path_factory.mktemp("scene") / "scene.u16"
    subprocess.run([_program("KOR3D_SCENE_DUMP"), str(path)], check=True)
    return np.fromfile(path, dtype="<u2").reshape(32, 2, 480, 640)


@pytest.fixture
def closed_port():
    """A loopback port nothing listens on."""
    import socket

    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    port = s.getsockname()[1]
    s.close()
    time.sleep(0.01)
    return port
