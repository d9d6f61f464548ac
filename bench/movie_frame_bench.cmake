# The movie stage's frame over the application object's composition and the movie presenter.
set(BENCH_DEPS screens)
